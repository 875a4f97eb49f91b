/*
 * Converts state records to the JSON sent to clients, one overload for each record type. The
 * functions only read the record and copy its values, and members appear in the order written here
 * because Json keeps insertion order. Renaming a key changes what clients see, not the state.
 */
#include "wire.h"

namespace sim {

// Workers appear only as a count; subnet IDs, webhooks and bindings are left out.
Json ToJson(const Cluster& c) {
    return Json{
        {"id", c.id},
        {"name", c.name},
        {"region", c.region},
        {"dataCenter", c.dataCenter},
        {"location", c.location},
        {"serverURL", c.serverURL},
        {"state", c.state},
        {"createdDate", c.createdDate},
        {"modifiedDate", c.modifiedDate},
        {"workerCount", c.workers.size()},
        {"isPaid", c.isPaid},
        {"masterKubeVersion", c.masterKubeVersion},
        {"ingressHostname", c.ingressHostname},
        {"ingressSecretName", c.ingressSecretName},
    };
}

Json ToJson(const Worker& w) {
    return Json{
        {"id", w.id},
        {"state", w.state},
        {"status", w.status},
        {"privateVlan", w.privateVlan},
        {"publicVlan", w.publicVlan},
        {"privateIP", w.privateIP},
        {"publicIP", w.publicIP},
        {"machineType", w.machineType},
        {"errorMessage", w.errorMessage},
        {"billing", w.billing},
        {"isolation", w.isolation},
        {"kubeVersion", w.kubeVersion},
    };
}

// Sizes and core counts stay text as stored, so four cores come out as "4" and not as a number.
Json ToJson(const MachineType& m) {
    return Json{
        {"name", m.name},
        {"memory", m.memory},
        {"networkSpeed", m.networkSpeed},
        {"cores", m.cores},
        {"os", m.os},
        {"storage", m.storage},
        {"serverType", m.serverType},
    };
}

// Each inner pair starts with a string, so the library builds "properties" as an object and not an
// array.
Json ToJson(const VLAN& v) {
    return Json{
        {"id", v.id},
        {"type", v.type},
        {"properties",
         {{"name", v.name}, {"note", v.note}, {"primary_router", v.primaryRouter}, {"vlan_number", v.vlanNumber}}},
    };
}

// The cluster a subnet was added to is not part of the answer. Without addresses, "ip_addresses"
// is an empty array.
Json ToJson(const Subnet& s) {
    return Json{
        {"id", s.id},
        {"type", s.type},
        {"vlan_id", s.vlanID},
        {"ip_addresses", s.ipAddresses},
        {"properties",
         {{"cidr", s.cidr},
          {"network_identifier", s.networkIdentifier},
          {"note", s.note},
          {"subnet_type", s.subnetType},
          {"display_label", s.displayLabel},
          {"gateway", s.gateway}}},
    };
}

// The space GUID is kept in the state but not sent.
Json ToJson(const ServiceBinding& b) {
    return Json{
        {"serviceInstanceGUID", b.serviceInstanceGUID},
        {"namespaceID", b.namespaceID},
        {"secretName", b.secretName},
        {"binding", b.binding},
    };
}

}  // namespace sim
