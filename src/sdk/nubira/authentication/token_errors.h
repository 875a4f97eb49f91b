#pragma once

#include <string>

#include "sdk/common/error.h"

namespace authentication {

// The token service refused the token it was given.
struct InvalidTokenError {
    std::string Description;

    std::string message() const { return "Invalid token: " + Description; }
    Error toError() const { return Error(message()); }
};

// The token service answered with an error.
struct ServerError {
    int StatusCode = 0;
    std::string ErrorCode;
    std::string Description;

    std::string message() const {
        return "Server error, Status code: " + std::to_string(StatusCode) + "; error code: " + ErrorCode +
               ", message: " + Description;
    }
    Error toError() const { return Error(message()); }
};

}  // namespace authentication
