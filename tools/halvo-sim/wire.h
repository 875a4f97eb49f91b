#pragma once

#include "reply.h"
#include "state.h"

// The service's records as JSON, with the service's key names.
namespace sim {

Json ToJson(const Cluster& cluster);
Json ToJson(const Worker& worker);
Json ToJson(const MachineType& machineType);
Json ToJson(const VLAN& vlan);
Json ToJson(const Subnet& subnet);
Json ToJson(const ServiceBinding& binding);

}  // namespace sim
