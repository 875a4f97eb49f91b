/*
 * Parses the body once without exceptions and then hands out fields by key, keeping the first
 * failure, so a caller can read all its fields and check Error() once at the end.
 */
#include "body_fields.h"

namespace sim {

BodyFields::BodyFields(const std::string& body) {
    object_ = Json::parse(body, nullptr, false);
    if (!object_.is_object()) {
        error_ = "The request body must be a JSON object.";
        // With an empty object the later reads find no key and return their defaults, while the
        // error set here stays.
        object_ = Json::object();
    }
}

std::string BodyFields::Text(const char* key) {
    auto it = object_.find(key);
    if (it == object_.end() || it->is_null()) return "";
    if (!it->is_string()) {
        if (error_.empty()) error_ = std::string("The field '") + key + "' must be a string.";
        return "";
    }
    return it->get<std::string>();
}

int64_t BodyFields::Integer(const char* key, int64_t absent) {
    auto it = object_.find(key);
    if (it == object_.end() || it->is_null()) return absent;
    if (!it->is_number_integer()) {
        if (error_.empty()) error_ = std::string("The field '") + key + "' must be an integer.";
        return absent;
    }
    return it->get<int64_t>();
}

}  // namespace sim
