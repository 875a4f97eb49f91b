/*
 * Stores a service's error record inside a general Error and returns it as a pointer into that
 * Error, valid only while the Error lives.
 */
#include "halvo-api/error_response.h"

#include <any>

namespace api {

Error ServiceError(ErrorResponse record, std::string message) {
    // Must run before the record is moved from below.
    if (message.empty()) message = json::Encode(record);
    Error error(std::move(message), ErrorKind::Service);
    error.record = std::move(record);
    return error;
}

const ErrorResponse* ServiceErrorOf(const Error& error) {
    return error.kind == ErrorKind::Service ? std::any_cast<ErrorResponse>(&error.record) : nullptr;
}

}  // namespace api
