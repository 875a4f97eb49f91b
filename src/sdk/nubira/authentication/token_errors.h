#pragma once

#include <string>

#include "sdk/common/error.h"

namespace authentication {

// The token service refused the token it was given.
struct InvalidTokenError {
    std::string Description;

    std::string Message() const { return "Invalid token: " + Description; }
    Error ToError() const { return Error(Message()); }
};

// The token service answered with an error.
struct ServerError {
    int StatusCode = 0;
    std::string ErrorCode;
    std::string Description;

    std::string Message() const {
        return "Server error, Status code: " + std::to_string(StatusCode) + "; error code: " + ErrorCode +
               ", message: " + Description;
    }
    Error ToError() const { return Error(Message()); }
};

}  // namespace authentication
