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
Reply badRequest(const std::string& description);
Reply notFound(const std::string& code, const std::string& description);
Reply conflict(const std::string& description);
Reply clusterNotFound(const std::string& ref);

Reply listClusters(const Call& call);
Reply getCluster(const Call& call);
Reply createCluster(const Call& call);
Reply removeCluster(const Call& call);
Reply getClusterConfig(const Call& call);
Reply addClusterSubnet(const Call& call);
Reply bindService(const Call& call);
Reply registerWebhook(const Call& call);

Reply listWorkers(const Call& call);
Reply addWorkers(const Call& call);
Reply removeWorker(const Call& call);
Reply updateWorker(const Call& call);
Reply getWorker(const Call& call);

Reply listDataCenters(const Call& call);
Reply listMachineTypes(const Call& call);
Reply listVLANs(const Call& call);
Reply listSubnets(const Call& call);
Reply setCredentials(const Call& call);
Reply unsetCredentials(const Call& call);

}  // namespace sim
