#pragma once

#include <expected>
#include <string>

#include "reply.h"

namespace sim {

// Reads the JSON object of a request body field by field; the first field of
// the wrong type or a body that is no object makes Error() non-empty.
class BodyFields {
public:
    explicit BodyFields(const std::string& body);

    std::string Text(const char* key);
    int64_t Integer(const char* key, int64_t absent);
    const std::string& Error() const { return error_; }

private:
    Json object_;
    std::string error_;
};

}  // namespace sim
