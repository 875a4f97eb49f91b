#include "provisioning.h"

#include <cctype>
#include <ctime>

#include "random.h"

namespace sim {

namespace {

std::string randomAddress(const std::string& prefix) {
    return prefix + std::to_string(randomNumber(256)) + "." + std::to_string(randomNumber(256)) + "." +
           std::to_string(1 + randomNumber(254));
}

std::string firstVlan(const DataCenter& dc, const std::string& type) {
    for (const VLAN& vlan : dc.vlans)
        if (vlan.type == type) return vlan.id;
    return "";
}

}  // namespace

std::string fileSafe(const std::string& text) {
    std::string out;
    for (unsigned char c : text) out += (std::isalnum(c) || c == '.' || c == '-' || c == '_') ? char(c) : '-';
    return out;
}

namespace {

std::string utcNow(const char* format) {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, format, &utc);
    return text;
}

}  // namespace

std::string timestampNow() { return utcNow("%Y-%m-%dT%H:%M:%S+0000"); }

std::string rfc3339Now() { return utcNow("%Y-%m-%dT%H:%M:%SZ"); }

Cluster newCluster(const ClusterSpec& spec, const DataCenter& dc, const State& state) {
    Cluster cluster;
    cluster.id = randomHex(32);
    cluster.name = spec.name;
    cluster.region = dc.region;
    cluster.dataCenter = dc.name;
    cluster.location = dc.location;
    cluster.serverURL = !state.masterURL.empty()
                            ? state.masterURL
                            : "https://" + dc.name + ".pelorin.example:" + std::to_string(30000 + randomNumber(2768));
    cluster.state = "normal";
    cluster.createdDate = cluster.modifiedDate = timestampNow();
    cluster.isPaid = spec.machineType != "free";
    cluster.masterKubeVersion = state.kubeVersion;
    if (cluster.isPaid) {
        cluster.ingressHostname = fileSafe(spec.name) + "." + dc.name + ".pelorin.example";
        cluster.ingressSecretName = fileSafe(spec.name);
    }
    ClusterSpec workerSpec = spec;
    if (cluster.isPaid) {
        if (workerSpec.privateVlan.empty()) workerSpec.privateVlan = firstVlan(dc, "private");
        if (workerSpec.publicVlan.empty()) workerSpec.publicVlan = firstVlan(dc, "public");
    }
    for (int i = 0; i < spec.workerNum; ++i) cluster.workers.push_back(newWorker(cluster, workerSpec));
    return cluster;
}

Worker newWorker(Cluster& cluster, const ClusterSpec& spec) {
    Worker worker;
    worker.id = "kube-" + cluster.dataCenter + "-cr" + cluster.id.substr(0, 12) + "-w" +
                std::to_string(cluster.nextWorkerNumber++);
    worker.state = "normal";
    worker.status = "Ready";
    worker.privateVlan = spec.privateVlan;
    worker.publicVlan = spec.publicVlan;
    worker.privateIP = randomAddress("10.");
    worker.publicIP = randomAddress("169.");
    worker.machineType = spec.machineType;
    worker.billing = spec.billing;
    worker.isolation = spec.isolation;
    worker.kubeVersion = cluster.masterKubeVersion;
    return worker;
}

ClusterSpec specOf(const Cluster& cluster) {
    ClusterSpec spec;
    spec.name = cluster.name;
    spec.dataCenter = cluster.dataCenter;
    spec.machineType = cluster.isPaid ? "b1c.4x16" : "free";
    if (!cluster.workers.empty()) {
        const Worker& first = cluster.workers.front();
        spec.machineType = first.machineType;
        spec.privateVlan = first.privateVlan;
        spec.publicVlan = first.publicVlan;
        spec.billing = first.billing;
        spec.isolation = first.isolation;
    }
    return spec;
}

}  // namespace sim
