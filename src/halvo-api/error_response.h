#pragma once

#include <optional>
#include <string>

#include "sdk/common/error.h"
#include "sdk/common/json/record.h"

namespace api {

// The service's category of an error.
using ErrorType = std::string;

// The detail of a service error; its keys sit beside "incidentID".
struct UserError {
    std::string ID;
    std::string Err;
    ErrorType Type;
};

constexpr auto JSONFields(const UserError*) {
    return json::Fields(json::Field("code", &UserError::ID), json::Field("description", &UserError::Err),
                        json::Field("type", &UserError::Type));
}

// The body of a service error. The detail is absent when the body carries
// none of its keys, and is then also left out when written again.
struct ErrorResponse {
    std::string ReqID;
    std::optional<UserError> userError;
};

constexpr auto JSONFields(const ErrorResponse*) {
    return json::Fields(json::Field("incidentID", &ErrorResponse::ReqID), json::Embedded(&ErrorResponse::userError));
}

}  // namespace api

namespace api {

// The error of a request the service refused with its error record: kind
// Service and the record kept whole. The message, which the trace shows, is
// the service's text, else the record as compact JSON.
Error ServiceError(ErrorResponse record, std::string message = {});

// The record of a service error; null for every other error.
const ErrorResponse* ServiceErrorOf(const Error& error);

}  // namespace api
