#pragma once

#include <string>

#include "state.h"

namespace sim {

// What a cluster is created from, after the request has been checked.
struct ClusterParameters {
    std::string name, machineType, dataCenter, privateVlan, publicVlan;
    int workerNum = 1;
    std::string billing = "hourly", isolation = "public";
};

// With the Kubernetes version and master URL the state gives new clusters.
Cluster NewCluster(const ClusterParameters& parameters, const DataCenter& dc, const State& state);
// The next worker of the cluster, configured like its first one.
Worker NewWorker(Cluster& cluster, const ClusterParameters& parameters);
ClusterParameters ParametersOf(const Cluster& cluster);

// Text safe for host and file names: letters, digits, ".", "-" and "_".
std::string FileSafe(const std::string& text);
std::string TimestampNow();
// The same moment as Kubernetes writes it (RFC 3339, "Z").
std::string RFC3339Now();

}  // namespace sim
