#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "sdk/common/error.h"
#include "sdk/common/json/list_reader.h"
#include "sdk/common/json/record.h"
#include "sdk/common/json/size_limit.h"
#include "sdk/common/rest/header.h"
#include "sdk/common/rest/http_client.h"
#include "sdk/common/rest/request.h"

namespace rest {

// A non-2xx response whose body could not be used.
struct ErrorResponse {
    int StatusCode = 0;
    std::string Message;  // the whole body as received

    std::string Text() const {
        return "Error response from server. Status code: " + std::to_string(StatusCode) + "; message: " + Message;
    }
};

// The error of a 2xx response with nothing but white space in its body where
// a value was expected.
inline const Error ErrEmptyResponseBody{"empty response body", ErrorKind::EmptyBody};

// How much of a success answer is held, and what the answer is ("a single
// value", "the whole answer"), for the message when it is larger.
struct AnswerLimit {
    std::size_t bytes;
    std::string_view what;
};
// One record or other value.
inline constexpr AnswerLimit ValueLimit{json::MaxValueSize, "a single value"};
// A whole answer of any kind: far beyond a list of 100,000 clusters (about
// 40 MB), and the most any answer may take in memory.
inline constexpr AnswerLimit WholeAnswerLimit{std::size_t{256} << 20, "the whole answer"};

// A JSON list answer handed over element by element while it arrives, for
// lists too long to hold whole. On an error the elements already handed
// over are to be dropped: the whole list would not have decoded. Fields
// outside keep may be handed over empty.
template <class T>
struct ListElements {
    std::function<void(const T&)> each;
    json::FieldSet<T> keep{};
    AnswerLimit limit = WholeAnswerLimit;  // of the whole list; one element holds up to json::MaxValueSize
};

namespace detail {
template <class T>
inline constexpr bool IsListElements = false;
template <class T>
inline constexpr bool IsListElements<ListElements<T>> = true;
}  // namespace detail

// A caller's own reading of a success body: given the body and whether text
// after the first JSON value is ignored, it returns the decoding error. A
// body longer than limit is refused as soon as that is known, and not read on.
struct DecodeWith {
    std::function<Status(std::string_view text, json::Trailing trailing)> decode;
    AnswerLimit limit = WholeAnswerLimit;
};

namespace detail {
template <class T>
inline constexpr bool IsList = false;
template <class T>
inline constexpr bool IsList<std::vector<T>> = true;
}  // namespace detail

// Where Do puts a response body: nowhere (nullptr, std::nullopt or nothing),
// a byte sink (any std::ostream, raw bytes), a caller's value decoded from
// JSON (a record with JSONFields, a std::vector of them, std::string,
// json::Value, ...), a list's elements one by one (ListElements), or a
// caller's own reading (DecodeWith). References and pointers both work; a
// null pointer means nowhere. A body held whole is held up to its limit: a
// list up to WholeAnswerLimit, any other value up to ValueLimit; a list read
// element by element holds one element up to json::MaxValueSize, and is
// read up to its limit (WholeAnswerLimit unless the caller gives another).
class Target {
public:
    Target() = default;
    Target(std::nullptr_t) {}
    Target(std::nullopt_t) {}
    Target(std::ostream& sink) : sink_(&sink) {}
    Target(std::ostream* sink) : sink_(sink) {}
    Target(DecodeWith with) : decode_(std::move(with.decode)), limit_(with.limit) {}

    template <class T>
    Target(const ListElements<T>& list)
        : reader_([each = list.each, keep = list.keep] { return std::make_unique<json::ListReader<T>>(each, keep); }),
          limit_(list.limit) {}

    template <class T>
        requires(!std::is_base_of_v<std::ostream, T> && !std::is_const_v<T> && !std::is_same_v<T, Target> &&
                 !detail::IsListElements<T> && !std::is_same_v<T, DecodeWith>)
    Target(T& value)
        : decode_([&value](std::string_view text, json::Trailing trailing) {
              return json::Decode(text, value, trailing);
          }),
          limit_(detail::IsList<T> ? WholeAnswerLimit : ValueLimit) {}

    template <class T>
        requires(!std::is_base_of_v<std::ostream, T> && !std::is_const_v<T>)
    Target(T* value) {
        if (value) *this = Target(*value);
    }

    bool Absent() const { return !sink_ && !decode_ && !reader_; }
    std::ostream* Sink() const { return sink_; }
    Status Decode(std::string_view text, json::Trailing trailing) const { return decode_(text, trailing); }
    // A reader for a body decoded while it arrives; null for other targets.
    std::unique_ptr<json::PieceReader> Reader() const { return reader_ ? reader_() : nullptr; }
    // The most of a body that is held whole, or read element by element.
    AnswerLimit Limit() const { return limit_; }

private:
    std::ostream* sink_ = nullptr;
    std::function<Status(std::string_view, json::Trailing)> decode_;
    std::function<std::unique_ptr<json::PieceReader>()> reader_;
    AnswerLimit limit_ = WholeAnswerLimit;
};

// The outcome of Do.
struct DoResult {
    std::optional<HttpResponse> response;  // absent when nothing was received
    std::optional<Error> error;            // absent on success
    // Set, together with error, when a non-2xx body went unused.
    std::optional<rest::ErrorResponse> errorResponse;

    bool Ok() const { return !error; }
};

// Sends built requests and decodes their answers. A default-constructed
// Client is ready to use: the process-wide default HTTP client, no default
// headers.
class Client {
public:
    std::shared_ptr<HttpClient> HTTPClient;  // absent: DefaultClient()
    rest::Header DefaultHeader;              // added where a request lacks the header

    // Builds and sends request. A 2xx body goes into success (not read when
    // success is absent); a non-2xx body is decoded into error when it can
    // be, and otherwise reported as an ErrorResponse.
    DoResult Do(const Request& request, const Target& success = {}, const Target& error = {}) const;
};

}  // namespace rest
