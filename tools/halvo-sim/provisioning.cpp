/*
 * Makes cluster and worker records with random ids and addresses, and the timestamps they carry.
 * NewCluster fills in the cluster before it calls NewWorker, which reads the id, data center and
 * Kubernetes version from it. ParametersOf goes the other way and recovers settings from an
 * existing cluster. The State is only read; storing a record is left to the caller.
 */
#include "provisioning.h"

#include <cctype>
#include <ctime>

#include "random.h"

namespace sim {

namespace {

// The prefix is the first number with its dot; the last number stays within 1 to 254.
std::string randomAddress(const std::string& prefix) {
    return prefix + std::to_string(RandomNumber(256)) + "." + std::to_string(RandomNumber(256)) + "." +
           std::to_string(1 + RandomNumber(254));
}

std::string firstVlan(const DataCenter& dc, const std::string& type) {
    for (const VLAN& vlan : dc.vlans)
        if (vlan.type == type) return vlan.id;
    return "";
}

}  // namespace

std::string FileSafe(const std::string& text) {
    std::string out;
    // The unsigned char matters: isalnum is undefined for negative values, which bytes above 127
    // can be as plain char.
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

std::string TimestampNow() { return utcNow("%Y-%m-%dT%H:%M:%S+0000"); }

std::string RFC3339Now() { return utcNow("%Y-%m-%dT%H:%M:%SZ"); }

Cluster NewCluster(const ClusterParameters& parameters, const DataCenter& dc, const State& state) {
    Cluster cluster;
    cluster.id = RandomHex(32);
    cluster.name = parameters.name;
    cluster.region = dc.region;
    cluster.dataCenter = dc.name;
    cluster.location = dc.location;
    // Without a master URL in the state, the port falls within 30000 to 32767.
    cluster.serverURL = !state.masterURL.empty()
                            ? state.masterURL
                            : "https://" + dc.name + ".pelorin.example:" + std::to_string(30000 + RandomNumber(2768));
    cluster.state = "normal";
    cluster.createdDate = cluster.modifiedDate = TimestampNow();
    cluster.isPaid = parameters.machineType != "free";
    cluster.masterKubeVersion = state.kubeVersion;
    if (cluster.isPaid) {
        cluster.ingressHostname = FileSafe(parameters.name) + "." + dc.name + ".pelorin.example";
        cluster.ingressSecretName = FileSafe(parameters.name);
    }
    // A copy, so missing VLANs are looked up once and shared by every worker; VLANs named in the
    // request stay.
    ClusterParameters workerParameters = parameters;
    if (cluster.isPaid) {
        if (workerParameters.privateVlan.empty()) workerParameters.privateVlan = firstVlan(dc, "private");
        if (workerParameters.publicVlan.empty()) workerParameters.publicVlan = firstVlan(dc, "public");
    }
    for (int i = 0; i < parameters.workerNum; ++i) cluster.workers.push_back(NewWorker(cluster, workerParameters));
    return cluster;
}

Worker NewWorker(Cluster& cluster, const ClusterParameters& parameters) {
    Worker worker;
    // With data center "abc01", an id starting "0123456789ab" and the counter at 3, this gives
    // "kube-abc01-cr0123456789ab-w3". The counter moves on with each call, which is why the
    // cluster is not const.
    worker.id = "kube-" + cluster.dataCenter + "-cr" + cluster.id.substr(0, 12) + "-w" +
                std::to_string(cluster.nextWorkerNumber++);
    worker.state = "normal";
    worker.status = "Ready";
    worker.privateVlan = parameters.privateVlan;
    worker.publicVlan = parameters.publicVlan;
    worker.privateIP = randomAddress("10.");
    worker.publicIP = randomAddress("169.");
    worker.machineType = parameters.machineType;
    worker.billing = parameters.billing;
    worker.isolation = parameters.isolation;
    worker.kubeVersion = cluster.masterKubeVersion;
    return worker;
}

ClusterParameters ParametersOf(const Cluster& cluster) {
    ClusterParameters parameters;
    parameters.name = cluster.name;
    parameters.dataCenter = cluster.dataCenter;
    // Holds only for a cluster without workers; otherwise the first worker's type replaces it.
    // workerNum keeps its default of 1.
    parameters.machineType = cluster.isPaid ? "b1c.4x16" : "free";
    if (!cluster.workers.empty()) {
        const Worker& first = cluster.workers.front();
        parameters.machineType = first.machineType;
        parameters.privateVlan = first.privateVlan;
        parameters.publicVlan = first.publicVlan;
        parameters.billing = first.billing;
        parameters.isolation = first.isolation;
    }
    return parameters;
}

}  // namespace sim
