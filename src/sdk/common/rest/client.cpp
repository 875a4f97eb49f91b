#include "sdk/common/rest/client.h"

#include <algorithm>
#include <optional>
#include <streambuf>

namespace rest {

namespace {

bool onlyWhiteSpace(std::string_view body) {
    return std::all_of(body.begin(), body.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

bool isSuccess(int status) { return status >= 200 && status <= 299; }

// An error answer is held whole to be decoded or shown; beyond this size it
// is no error record, and reading on would only cost memory.
constexpr std::size_t MaxErrorBody = std::size_t{1} << 20;

// Hands what is written to it to a piece reader, up to the answer's limit.
// Once the reader refuses the text, or the limit is passed, writes fail,
// which ends the transfer: the rest of an answer that does not end would
// change nothing.
class PieceBuffer : public std::streambuf {
public:
    PieceBuffer(json::PieceReader* reader, AnswerLimit limit) : reader_(reader), limit_(limit) {}

    // The refusal of the answer, once writes fail.
    std::optional<Error> Refusal() const {
        if (reader_->Refused()) return reader_->Finish().error();
        if (fed_ > limit_.bytes) return json::TooLarge(limit_.what, limit_.bytes);
        return std::nullopt;
    }

protected:
    std::streamsize xsputn(const char* data, std::streamsize size) override {
        fed_ += static_cast<std::size_t>(size);
        if (fed_ > limit_.bytes) return 0;
        reader_->Feed(std::string_view(data, static_cast<std::size_t>(size)));
        return reader_->Refused() ? 0 : size;
    }
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char byte = traits_type::to_char_type(c);
        return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
    }

private:
    json::PieceReader* reader_;
    AnswerLimit limit_;
    std::size_t fed_ = 0;
};

}  // namespace

DoResult Client::Do(const Request& request, const Target& success, const Target& error) const {
    DoResult result;
    auto built = request.Build();
    if (!built) {
        result.error = built.error();
        return result;
    }
    for (const auto& [name, values] : DefaultHeader) {
        if (built->Header.Has(name)) continue;
        for (const std::string& value : values) built->Header.Add(name, value);
    }
    if (!built->Header.Has("Accept")) built->Header.Set("Accept", "application/json");
    if (!built->Header.Has("Content-Type")) built->Header.Set("Content-Type", "application/json");

    const std::unique_ptr<json::PieceReader> reader = success.Reader();
    PieceBuffer pieces(reader.get(), success.Limit());
    std::ostream toReader(&pieces);
    const BodyChooser choose = [&](const HttpResponse& head) {
        if (!isSuccess(head.StatusCode)) return BodyTarget::Collect(MaxErrorBody);
        if (success.Absent()) return BodyTarget::Discard();
        if (success.Sink()) return BodyTarget::Stream(*success.Sink());
        if (reader) return BodyTarget::Stream(toReader);
        // One byte more than the limit is read, to tell a body of exactly
        // that size from a longer one.
        return BodyTarget::Collect(success.Limit().bytes + 1);
    };
    const std::shared_ptr<HttpClient> client = HTTPClient ? HTTPClient : DefaultClient();
    auto sent = client->Do(*built, choose);
    if (!sent) {
        result.error = sent.error();
        return result;
    }
    HttpResponse& response = result.response.emplace(std::move(*sent));

    if (!isSuccess(response.StatusCode)) {
        if (response.BodyError) {
            result.error = Error("Error reading response: " + response.BodyError->message);
            return result;
        }
        if (!response.Body.empty() && !error.Absent() && error.Decode(response.Body, json::Trailing::Reject)) {
            return result;
        }
        result.errorResponse = rest::ErrorResponse{response.StatusCode, response.Body};
        result.error = Error(result.errorResponse->Text());
        return result;
    }

    if (success.Absent()) return result;
    if (reader) {
        if (std::optional<Error> refused = pieces.Refusal()) {
            result.error = std::move(refused);
            return result;
        }
    } else if (!success.Sink() && response.Body.size() > success.Limit().bytes) {
        // Neither held any longer nor traced.
        std::string().swap(response.Body);
        result.error = json::TooLarge(success.Limit().what, success.Limit().bytes);
        return result;
    }
    if (response.BodyError) {
        result.error = response.BodyError;
        return result;
    }
    if (success.Sink()) return result;
    if (reader) {
        if (reader->Blank()) {
            result.error = ErrEmptyResponseBody;
        } else if (Status decoded = reader->Finish(); !decoded) {
            result.error = decoded.error();
            response.Body = reader->Kept();  // for the trace
        }
        return result;
    }
    if (onlyWhiteSpace(response.Body)) {
        result.error = ErrEmptyResponseBody;
        return result;
    }
    if (auto decoded = success.Decode(response.Body, json::Trailing::Ignore); !decoded) {
        result.error = decoded.error();
        return result;
    }
    // The body has been turned into the caller's value; holding it twice
    // would only cost memory (and it may carry credentials).
    std::string().swap(response.Body);
    return result;
}

}  // namespace rest
