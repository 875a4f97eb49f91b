// The JSON record codec over arbitrary text, for every record that travels
// on the wire or sits in a settings file: parsing and decoding never crash,
// and whatever decodes is written as text that reads back to the same
// record, compact or indented. The reader, which checks the text in the same
// pass as it reads it, accepts exactly what Validate() accepts, a list read
// in pieces gives what the whole text gives, and reindent writes what a
// reader and a Writer write.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "check.h"
#include "halvo-api/cluster.h"
#include "halvo-api/error_response.h"
#include "halvo-api/infrastructure.h"
#include "halvo-api/service_binding.h"
#include "halvo-api/token.h"
#include "halvo-api/webhook.h"
#include "halvo-api/worker.h"
#include "sdk/common/json/list_reader.h"
#include "sdk/common/json/record.h"
#include "sdk/common/json/reindent.h"
#include "sdk/nubira/configuration/core_config/cf_config_data.h"
#include "sdk/nubira/configuration/core_config/iam_token.h"
#include "sdk/nubira/configuration/core_config/models.h"
#include "sdk/nubira/configuration/core_config/nb_config_data.h"
#include "sdk/nubira/configuration/core_config/user_claims.h"
#include "sdk/plugin/plugin.h"

namespace {

template <class T>
void roundTrip(std::string_view text) {
    for (const json::Trailing trailing : {json::Trailing::Reject, json::Trailing::Ignore}) {
        T value{};
        if (!json::Decode(text, value, trailing)) continue;
        const std::string compact = json::Encode(value);
        for (const int indent : {0, 2}) {
            T again{};
            FUZZ_CHECK(json::Decode(json::Encode(value, indent), again), "encoded record decodes");
            FUZZ_CHECK(json::Encode(again) == compact, "encoded record reads back the same");
        }
    }
}

// A record alone and in a list, as the service sends both.
template <class... T>
void roundTripAll(std::string_view text) {
    (roundTrip<T>(text), ...);
    (roundTrip<std::vector<T>>(text), ...);
}

void sameVerdictAsValidate(std::string_view text) {
    for (const json::Trailing trailing : {json::Trailing::Reject, json::Trailing::Ignore}) {
        json::Cursor cursor(text);
        cursor.SkipValue();
        if (trailing == json::Trailing::Reject) cursor.ExpectEnd();
        const auto valid = json::Validate(text, trailing);
        FUZZ_CHECK(cursor.Good() == valid.has_value(), "the reader accepts what validate() accepts");
        if (!valid) {
            const bool endOfInput = valid.error().message == "unexpected end of JSON input";
            FUZZ_CHECK(cursor.Truncated() == endOfInput, "the reader finds the text cut short where validate() does");
        }
    }
}

// Each piece is fed from storage of its own, as a network read delivers it.
// With someFields, only two fields need be kept (and are compared), the
// others only checked.
void samePiecesAsWhole(std::string_view text, std::size_t first, std::size_t second, bool someFields) {
    const auto kept = [someFields](std::vector<api::Cluster>& list) {
        if (!someFields) return;
        for (api::Cluster& c : list) c = api::Cluster{.Name = c.Name, .WorkerCount = c.WorkerCount};
    };
    std::vector<api::Cluster> whole;
    const Status wanted = json::Decode(text, whole, json::Trailing::Ignore);
    kept(whole);
    const Status checked = json::Check<std::vector<api::Cluster>>(text, json::Trailing::Ignore);
    FUZZ_CHECK(checked.has_value() == wanted.has_value() && (wanted || checked.error().message == wanted.error().message),
               "checking a list gives what decoding it gives");
    std::vector<api::Cluster> got;
    json::ListReader<api::Cluster> reader(
        [&got](const api::Cluster& c) { got.push_back(c); },
        someFields ? json::Only(&api::Cluster::Name, &api::Cluster::WorkerCount) : json::FieldSet<api::Cluster>{});
    reader.Feed(std::string(text.substr(0, first)));
    reader.Feed(std::string(text.substr(first, second)));
    reader.Feed(std::string(text.substr(std::min(first + second, text.size()))));
    if (reader.Blank()) return;
    const Status outcome = reader.Finish();
    FUZZ_CHECK(outcome.has_value() == wanted.has_value(), "a list in pieces succeeds where the whole text does");
    if (!wanted) {
        FUZZ_CHECK(outcome.error().message == wanted.error().message, "a list in pieces fails with the same words");
    } else {
        kept(got);
        FUZZ_CHECK(json::Encode(got) == json::Encode(whole), "a list in pieces gives the same elements");
    }
}

// reindent copies valid text token by token; a reader and a Writer give
// what it must write.
void reindentWritesWhatAWriterWrites(std::string_view text, int indent) {
    if (!json::Validate(text, json::Trailing::Ignore)) return;
    std::string want;
    json::Writer writer(want, indent);
    json::Cursor cursor(text);
    json::CopyValue(cursor, writer);
    FUZZ_CHECK(json::Reindent(text, indent) == want, "reindent writes what a Writer writes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string_view text = fuzzText(data, size);

    sameVerdictAsValidate(text);
    reindentWritesWhatAWriterWrites(text, size > 0 ? data[0] % 3 * 2 : 2);
    if (size >= 2) samePiecesAsWhole(text, data[0] % size, data[1] % size, (data[0] & 1) != 0);

    if (auto value = json::Parse(text)) {
        const std::string once = json::Encode(*value);
        auto reread = json::Parse(once);
        FUZZ_CHECK(reread.has_value(), "encoded value parses");
        FUZZ_CHECK(json::Encode(*reread) == once, "encoded value reads back the same");
    }
    // The tables that decide how each record reads are all different, so
    // every input goes through each of them.
    roundTripAll<api::Cluster, api::ClusterConfig, api::ErrorResponse, api::VLAN, api::Subnet, api::MachineType,
                 api::ServiceBindRequest, api::ServiceBindResponse, api::ClusterWebhook, api::Worker, api::Command,
                 api::StandardClaims, api::UAAClaims>(text);
    roundTripAll<core_config::NBConfigData, core_config::CFConfigData, core_config::IAMTokenInfo,
                 core_config::UserClaims, pluginsdk::PluginMetadata>(text);
    roundTrip<std::map<std::string, json::Value>>(text);
    return 0;
}
