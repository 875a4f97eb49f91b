#include "operations.h"
#include "wire.h"

namespace sim {

namespace {

Reply dataCenterNotFound(const std::string& name) {
    return notFound("E0303", "The specified data center could not be found: " + name);
}

}  // namespace

Reply listDataCenters(const Call& call) {
    Json list = Json::array();
    for (const DataCenter& dc : call.state.dataCenters) list.push_back(dc.name);
    return jsonReply(200, list);
}

Reply listMachineTypes(const Call& call) {
    const DataCenter* dc = call.state.findDataCenter(call.params[0]);
    if (!dc) return dataCenterNotFound(call.params[0]);
    Json list = Json::array();
    for (const MachineType& type : dc->machineTypes) list.push_back(toJson(type));
    return jsonReply(200, list);
}

Reply listVLANs(const Call& call) {
    const DataCenter* dc = call.state.findDataCenter(call.params[0]);
    if (!dc) return dataCenterNotFound(call.params[0]);
    Json list = Json::array();
    for (const VLAN& vlan : dc->vlans) list.push_back(toJson(vlan));
    return jsonReply(200, list);
}

Reply listSubnets(const Call& call) {
    Json list = Json::array();
    for (const Subnet& subnet : call.state.subnets) list.push_back(toJson(subnet));
    return jsonReply(200, list);
}

Reply setCredentials(const Call& call) {
    std::string user = call.request.header("X-Auth-Tavrix-Username");
    std::string key = call.request.header("X-Auth-Tavrix-Apikey");
    if (user.empty() || key.empty())
        return serviceError(400, "E0601",
                            "The infrastructure user name and API key are required in the headers "
                            "X-Auth-Tavrix-Username and X-Auth-Tavrix-APIKey.",
                            "BadRequest");
    call.state.credentials = Credentials{user, key};
    return emptyReply(204);
}

Reply unsetCredentials(const Call& call) {
    call.state.credentials.reset();
    return emptyReply(204);
}

}  // namespace sim
