#pragma once

#include <string>

#include "state.h"

// The states clusters and workers pass through while the service works on
// them. A request starts a record on its way; every later operation first
// moves the records to where the clock says they are by now
// (settleTransitions), so nothing runs in the background. With no
// provisioning time every way ends before anyone can look.
namespace sim {

// A new cluster: deploying, its workers provisioning.
void StartDeployment(State& state, Cluster& cluster);
// A worker just added to a running cluster.
void StartProvisioning(State& state, Cluster& cluster, Worker& worker);
// "reload", "os_reboot" or "power_cycle"; false for any other action.
bool StartAction(State& state, Cluster& cluster, Worker& worker, const std::string& action);
// The worker, or the cluster with its workers, is gone once the way ends.
void StartRemoval(State& state, Cluster& cluster, Worker& worker);
void StartRemoval(State& state, Cluster& cluster);
// The record stays as it is now (a test has put it into a state by hand).
void StopTransition(State& state, const std::string& clusterID, const std::string& workerID);

}  // namespace sim
