#pragma once

#include <expected>
#include <string>
#include <utility>

// An error whose message is meant for the user.
struct Error {
    std::string message;

    Error() = default;
    explicit Error(std::string text) : message(std::move(text)) {}
    const std::string& text() const { return message; }
};

// The result of an operation that can fail.
template <class T>
using Result = std::expected<T, Error>;

// The result of an operation that can fail and has no value.
using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(std::string text) { return std::unexpected<Error>(Error(std::move(text))); }
