// The fast record reader against the plain decode through json::Value, for
// the records of the long lists, cluster and worker, alone and in lists,
// whole, checked and read in pieces with the fields the commands keep.
//
// Over any text both find the same syntax error, word for word. Where the
// text says what its json::Value says (see reference/record_decode.h), both
// give the same records and fail or succeed alike, and the fast reader's
// type error is one the reference met; the value written back as text,
// whose members come in the value's order, gives the same first error too.
#include <cstring>
#include <string>
#include <vector>

#include "check.h"
#include "halvo-api/cluster.h"
#include "halvo-api/worker.h"
#include "reference/record_decode.h"
#include "sdk/common/json/list_reader.h"
#include "sdk/common/json/record.h"

namespace {

template <class T>
std::string encoded(const T& value) {
    return json::Encode(value);
}

// How far the fast outcome must agree with the reference's: exactly, or
// (orderFree) with the type error any of those the reference met.
void sameOutcome(const Status& fast, const reference::DecodeOutcome& plain, bool orderFree, const char* what) {
    if (plain.syntaxError) {
        FUZZ_CHECK(!fast && fast.error().message == *plain.syntaxError, what);
        return;
    }
    FUZZ_CHECK(fast.has_value() == plain.typeErrors.empty(), what);
    if (fast) return;
    const std::string& message = fast.error().message;
    if (!orderFree) {
        FUZZ_CHECK(message == plain.typeErrors.front(), what);
        return;
    }
    bool met = false;
    for (const std::string& e : plain.typeErrors) met = met || e == message;
    FUZZ_CHECK(met, what);
}

template <class T>
void decodeAlike(std::string_view text, bool orderFree) {
    for (const json::Trailing trailing : {json::Trailing::Reject, json::Trailing::Ignore}) {
        T fast{};
        T plain{};
        const Status decoded = json::Decode(text, fast, trailing);
        const reference::DecodeOutcome outcome = reference::decode(text, plain, trailing);
        sameOutcome(decoded, outcome, orderFree, "decode fails or succeeds as the plain decode, with its error");
        // A type error still leaves the rest decoded.
        FUZZ_CHECK(encoded(fast) == encoded(plain), "decode gives the plain decode's record");
        if constexpr (requires { typename T::value_type; }) {
            sameOutcome(json::Check<T>(text, trailing), outcome, orderFree, "check agrees with the plain decode");
        }
    }
}

// A list read in pieces, as a listing reads it, keeping only the fields of
// keep; Kept() leaves a record with those fields alone, written out member
// by member, so that a wrong set is seen. Each piece is fed from storage of
// its own.
template <class R, class Kept>
void piecesAlike(std::string_view text, std::size_t first, std::size_t second, json::FieldSet<R> keep, Kept kept,
                 bool orderFree) {
    std::vector<R> got;
    json::ListReader<R> reader([&got, &kept](const R& item) { got.push_back(kept(item)); }, keep);
    reader.Feed(std::string(text.substr(0, first)));
    reader.Feed(std::string(text.substr(first, second)));
    reader.Feed(std::string(text.substr(std::min(first + second, text.size()))));
    if (reader.Blank()) return;
    const Status outcome = reader.Finish();
    std::vector<R> plain;
    const reference::DecodeOutcome wanted = reference::decode(text, plain, json::Trailing::Ignore);
    sameOutcome(outcome, wanted, orderFree, "a list in pieces fails or succeeds as the plain decode");
    if (!outcome) return;
    for (R& item : plain) item = kept(item);
    FUZZ_CHECK(encoded(got) == encoded(plain), "a list in pieces gives the plain decode's records");
}

// The fields the listing keeps, and every field or any set (by its bits).
template <class R, class Listed>
void piecesAlikeAnyKeep(std::string_view text, std::size_t first, std::size_t second, unsigned char choice,
                        json::FieldSet<R> listing, Listed listed, bool orderFree) {
    piecesAlike(text, first, second, listing, listed, orderFree);
    if (choice % 2 == 0) return piecesAlike(text, first, second, json::FieldSet<R>{}, [](const R& r) { return r; }, orderFree);
    const json::FieldSet<R> some{static_cast<std::uint64_t>(choice) * 0x9E3779B97F4A7C15ull};
    piecesAlike(text, first, second, some, [some](const R& r) { return reference::keptFields(r, some); }, orderFree);
}

void allAlike(std::string_view text, bool orderFree, unsigned char choice, std::size_t first, std::size_t second) {
    decodeAlike<api::Cluster>(text, orderFree);
    decodeAlike<api::Worker>(text, orderFree);
    decodeAlike<std::vector<api::Cluster>>(text, orderFree);
    decodeAlike<std::vector<api::Worker>>(text, orderFree);
    piecesAlikeAnyKeep(text, first, second, choice,
                       json::Only(&api::Cluster::Name, &api::Cluster::ID, &api::Cluster::State,
                                  &api::Cluster::CreatedDate, &api::Cluster::WorkerCount),
                       [](const api::Cluster& c) {
                           return api::Cluster{.ID = c.ID, .Name = c.Name, .State = c.State,
                                               .CreatedDate = c.CreatedDate, .WorkerCount = c.WorkerCount};
                       },
                       orderFree);
    piecesAlikeAnyKeep(text, first, second, static_cast<unsigned char>(choice >> 2),
                       json::Only(&api::Worker::ID, &api::Worker::PublicIP, &api::Worker::PrivateIP,
                                  &api::Worker::MachineType, &api::Worker::State, &api::Worker::Status,
                                  &api::Worker::ErrorMessage),
                       [](const api::Worker& w) {
                           return api::Worker{.ID = w.ID, .State = w.State, .Status = w.Status,
                                              .PrivateIP = w.PrivateIP, .PublicIP = w.PublicIP,
                                              .MachineType = w.MachineType, .ErrorMessage = w.ErrorMessage};
                       },
                       orderFree);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string_view text = fuzzText(data, size);
    const unsigned char choice = size > 0 ? data[size - 1] : 0;
    const std::size_t first = size > 0 ? data[0] % size : 0;
    const std::size_t second = size > 1 ? data[1] % size : 0;

    // Any text: the same syntax error; text its value tells all of: the same
    // records, and type errors of the same kind.
    const bool told = json::Validate(text, json::Trailing::Ignore) && reference::writtenAsValue(text);
    if (!told) {
        for (const json::Trailing trailing : {json::Trailing::Reject, json::Trailing::Ignore}) {
            std::vector<api::Cluster> fast, plain;
            const Status decoded = json::Decode(text, fast, trailing);
            const reference::DecodeOutcome outcome = reference::decode(text, plain, trailing);
            FUZZ_CHECK(outcome.syntaxError.has_value() == (!decoded && !json::Validate(text, trailing)),
                       "decode finds text invalid where the plain decode does");
            if (outcome.syntaxError) FUZZ_CHECK(decoded.error().message == *outcome.syntaxError, "the same syntax error");
        }
    } else {
        allAlike(text, true, choice, first, second);
    }
    // The value written back as text, its members in the value's order.
    if (const auto value = json::Parse(text.substr(0, json::Validate(text, json::Trailing::Ignore).value_or(0)))) {
        const std::string written = json::Encode(*value);
        allAlike(written, false, choice, first % (written.size() + 1), second % (written.size() + 1));
    }
    return 0;
}
