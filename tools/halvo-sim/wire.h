#pragma once

#include "reply.h"
#include "state.h"

// The service's records as JSON, with the service's key names.
namespace sim {

Json toJson(const Cluster& cluster);
Json toJson(const Worker& worker);
Json toJson(const MachineType& machineType);
Json toJson(const VLAN& vlan);
Json toJson(const Subnet& subnet);
Json toJson(const ServiceBinding& binding);

}  // namespace sim
