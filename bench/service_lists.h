#pragma once

// Service answers of the list operations, shaped like what the service
// sends: every field filled, as in a paid cluster.

#include <string>
#include <vector>

#include "halvo-api/cluster.h"
#include "halvo-api/worker.h"

namespace bench {

inline std::vector<api::Cluster> sampleClusters(int count) {
    std::vector<api::Cluster> clusters(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        api::Cluster& c = clusters[static_cast<std::size_t>(i)];
        const std::string n = std::to_string(i + 1);
        c.ID = "5c1f0d2e8a7b4c3d9e6f" + std::string(12 - std::min<std::size_t>(12, n.size()), '0') + n;
        c.Name = "cluster-" + n;
        c.Region = "us-south";
        c.DataCenter = "dal10";
        c.Location = "Dallas";
        c.ServerURL = "https://dal10.pelorin.example:" + std::to_string(30000 + i % 2768);
        c.State = "normal";
        c.CreatedDate = c.ModifiedDate = "2024-05-17T09:41:" + std::to_string(10 + i % 50) + "+0000";
        c.WorkerCount = 3;
        c.IsPaid = true;
        c.MasterKubeVersion = "1.29.4";
        c.IngressHostname = c.Name + ".dal10.pelorin.example";
        c.IngressSecretName = c.Name;
    }
    return clusters;
}

// The same with names in German and Japanese, so that text passes through
// the UTF-8 checks rather than the ASCII fast paths.
inline std::vector<api::Cluster> sampleNonAsciiClusters(int count) {
    std::vector<api::Cluster> clusters = sampleClusters(count);
    for (api::Cluster& c : clusters) c.Name = "größe-山田-" + c.Name + "-grün";
    return clusters;
}

inline std::vector<api::Worker> sampleWorkers(int count) {
    std::vector<api::Worker> workers(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        api::Worker& w = workers[static_cast<std::size_t>(i)];
        w.ID = "kube-dal10-cr5c1f0d2e8a7b-w" + std::to_string(i + 1);
        w.State = "normal";
        w.Status = "Ready";
        w.PrivateVlan = "1502181";
        w.PublicVlan = "1502182";
        w.PrivateIP = "10.176." + std::to_string(i / 256 % 256) + "." + std::to_string(i % 256);
        w.PublicIP = "169.46." + std::to_string(i / 256 % 256) + "." + std::to_string(i % 256);
        w.MachineType = "b1c.4x16";
        w.Billing = "hourly";
        w.Isolation = "public";
        w.KubeVersion = "1.29.4";
    }
    return workers;
}

}  // namespace bench
