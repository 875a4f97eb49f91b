/*
 * Answers requests about data centers, subnets and infrastructure credentials straight from the
 * shared State. The list operations build a JSON array from what it holds, so an empty collection
 * gives 200 with an empty array, while an unknown data center gets the E0303 answer. The two
 * credential operations are the ones here that alter the State.
 */
#include "operations.h"
#include "wire.h"

namespace sim {

namespace {

Reply dataCenterNotFound(const std::string& name) {
    return NotFound("E0303", "The specified data center could not be found: " + name);
}

}  // namespace

Reply ListDataCenters(const Call& call) {
    Json list = Json::array();
    for (const DataCenter& dc : call.state.dataCenters) list.push_back(dc.name);
    return JSONReply(200, list);
}

Reply ListMachineTypes(const Call& call) {
    // The segment matched by the route's single "*"; a route without one must not lead here.
    const DataCenter* dc = call.state.FindDataCenter(call.params[0]);
    if (!dc) return dataCenterNotFound(call.params[0]);
    Json list = Json::array();
    for (const MachineType& type : dc->machineTypes) list.push_back(ToJson(type));
    return JSONReply(200, list);
}

Reply ListVLANs(const Call& call) {
    const DataCenter* dc = call.state.FindDataCenter(call.params[0]);
    if (!dc) return dataCenterNotFound(call.params[0]);
    Json list = Json::array();
    for (const VLAN& vlan : dc->vlans) list.push_back(ToJson(vlan));
    return JSONReply(200, list);
}

Reply ListSubnets(const Call& call) {
    Json list = Json::array();
    for (const Subnet& subnet : call.state.subnets) list.push_back(ToJson(subnet));
    return JSONReply(200, list);
}

Reply SetCredentials(const Call& call) {
    std::string user = call.request.Header("X-Auth-Tavrix-Username");
    std::string key = call.request.Header("X-Auth-Tavrix-Apikey");
    // If either header is missing or empty, the stored credentials stay as they were. HeaderMap
    // ignores case, so the spelling used in the lookup does not matter.
    if (user.empty() || key.empty())
        return ServiceError(400, "E0601",
                            "The infrastructure user name and API key are required in the headers "
                            "X-Auth-Tavrix-Username and X-Auth-Tavrix-APIKey.",
                            "BadRequest");
    call.state.credentials = Credentials{user, key};
    return EmptyReply(204);
}

Reply UnsetCredentials(const Call& call) {
    // Resetting when nothing is stored changes nothing, so repeated calls get 204 too.
    call.state.credentials.reset();
    return EmptyReply(204);
}

}  // namespace sim
