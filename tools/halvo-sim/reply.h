#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace sim {

// Keys are written in the order they are set, so every answer has a fixed shape.
using Json = nlohmann::ordered_json;

struct Reply {
    int status = 200;
    std::string contentType;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // besides Content-Type
};

Reply JSONReply(int status, const Json& value);
Reply EmptyReply(int status);

// The service's structured error: incidentID, code, description, type.
Reply ServiceError(int status, const std::string& code, const std::string& description, const std::string& type);

// Compact JSON; invalid UTF-8 in texts is replaced rather than thrown on.
std::string DumpJson(const Json& value);

std::string NewIncidentID();

}  // namespace sim
