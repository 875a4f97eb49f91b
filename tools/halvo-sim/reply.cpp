#include "reply.h"

#include "random.h"

namespace sim {

std::string dumpJson(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

Reply jsonReply(int status, const Json& value) { return {status, "application/json", dumpJson(value)}; }

Reply emptyReply(int status) { return {status, "", ""}; }

Reply serviceError(int status, const std::string& code, const std::string& description, const std::string& type) {
    Json body = {{"incidentID", newIncidentID()}, {"code", code}, {"description", description}, {"type", type}};
    return jsonReply(status, body);
}

std::string newIncidentID() {
    std::string hex = randomHex(32);
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20);
}

}  // namespace sim
