/*
 * Builds the answers the simulator gives as plain Reply values, with JSON bodies, errors included,
 * all passing through one dump routine.
 */
#include "reply.h"

#include "random.h"

namespace sim {

std::string DumpJson(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

Reply JSONReply(int status, const Json& value) { return {status, "application/json", DumpJson(value)}; }

Reply EmptyReply(int status) { return {status, "", ""}; }

Reply ServiceError(int status, const std::string& code, const std::string& description, const std::string& type) {
    Json body = {{"incidentID", NewIncidentID()}, {"code", code}, {"description", description}, {"type", type}};
    return JSONReply(status, body);
}

std::string NewIncidentID() {
    std::string hex = RandomHex(32);
    // Cuts the digits at 8, 12, 16 and 20, the 8-4-4-4-12 grouping of a UUID; no version bits are
    // set.
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20);
}

}  // namespace sim
