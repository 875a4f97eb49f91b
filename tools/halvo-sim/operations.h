#pragma once

#include <string>
#include <vector>

#include "incoming.h"
#include "jwt.h"
#include "reply.h"
#include "state.h"

// The service operations. Each runs with the state locked and answers with
// the record, or with the service's structured error.
namespace sim {

struct Call {
    State& state;
    const Incoming& request;
    const std::vector<std::string>& params;  // the path's variable segments, decoded
    const Claims& caller;
    const std::string& caPEM;
};

// Errors shared by the operations: one code per kind of failure.
Reply BadRequest(const std::string& description);
Reply NotFound(const std::string& code, const std::string& description);
Reply Conflict(const std::string& description);
Reply ClusterNotFound(const std::string& ref);

Reply ListClusters(const Call& call);
Reply GetCluster(const Call& call);
Reply CreateCluster(const Call& call);
Reply RemoveCluster(const Call& call);
Reply GetClusterConfig(const Call& call);
Reply AddClusterSubnet(const Call& call);
Reply BindService(const Call& call);
Reply RegisterWebhook(const Call& call);

Reply ListWorkers(const Call& call);
Reply AddWorkers(const Call& call);
Reply RemoveWorker(const Call& call);
Reply UpdateWorker(const Call& call);
Reply GetWorker(const Call& call);

Reply ListDataCenters(const Call& call);
Reply ListMachineTypes(const Call& call);
Reply ListVLANs(const Call& call);
Reply ListSubnets(const Call& call);
Reply SetCredentials(const Call& call);
Reply UnsetCredentials(const Call& call);

}  // namespace sim
