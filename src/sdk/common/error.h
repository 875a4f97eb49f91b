#pragma once

#include <any>
#include <expected>
#include <string>
#include <utility>

// What went wrong, where a caller may act on it; most errors are Other.
enum class ErrorKind {
    Other,
    Transport,     // no complete answer: refused, reset, TLS, a proxy
    HostNotFound,  // the name did not resolve
    Timeout,       // a time limit ran out
    EmptyBody,     // a 2xx answer with no value where one was expected
    Service,       // the service answered with its error record
};

// An error whose message is meant for the user.
struct Error {
    std::string message;
    ErrorKind kind = ErrorKind::Other;
    // The HTTP status of an answer that refused the request; 0 otherwise.
    int status = 0;
    // The service's decoded error record, for a Service error; the layer
    // that knows the record's type reads it.
    std::any record;

    Error() = default;
    explicit Error(std::string text, ErrorKind kind = ErrorKind::Other) : message(std::move(text)), kind(kind) {}
};

// The result of an operation that can fail.
template <class T>
using Result = std::expected<T, Error>;

// The result of an operation that can fail and has no value.
using Status = std::expected<void, Error>;

inline std::unexpected<Error> Fail(std::string text, ErrorKind kind = ErrorKind::Other) {
    return std::unexpected<Error>(Error(std::move(text), kind));
}
