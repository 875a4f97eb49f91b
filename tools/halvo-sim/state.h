#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "clock.h"

namespace sim {

class FaultTable;

struct Worker {
    std::string id, state, status, privateVlan, publicVlan, privateIP, publicIP, machineType, errorMessage, billing,
        isolation, kubeVersion;
};

struct Webhook {
    std::string id, type, url, level;
};

struct ServiceBinding {
    std::string serviceInstanceGUID, namespaceID, secretName, binding, spaceGUID;
};

struct Cluster {
    std::string id, name, region, dataCenter, location, serverURL, state, createdDate, modifiedDate;
    bool isPaid = false;
    std::string masterKubeVersion, ingressHostname, ingressSecretName;
    std::vector<Worker> workers;
    std::vector<std::string> subnetIDs;
    std::vector<Webhook> webhooks;
    std::vector<ServiceBinding> bindings;
    int nextWorkerNumber = 1;
};

struct MachineType {
    std::string name, memory, networkSpeed, cores, os, storage, serverType;
};

struct VLAN {
    std::string id, type, name, note, primaryRouter, vlanNumber;
};

struct DataCenter {
    std::string name, region, location;
    std::vector<MachineType> machineTypes;
    std::vector<VLAN> vlans;
};

struct Subnet {
    std::string id, type, vlanID;
    std::vector<std::string> ipAddresses;
    std::string cidr, networkIdentifier, note, subnetType, displayLabel, gateway;
    std::string clusterID;  // the cluster it was added to, if any
};

struct Credentials {
    std::string username, apiKey;
};

// The ways a record goes while the service works on it; lifecycle.cpp holds
// the states each passes through.
enum class Course { Deploy, Provision, Reload, OsReboot, PowerCycle, RemoveWorker, RemoveCluster };

// A record on its way: since `start` on the state's clock, for `seconds`.
struct Transition {
    Course course;
    std::string clusterID;
    std::string workerID;  // empty: the cluster itself
    double start = 0, seconds = 0;
};

// Everything the service knows, for one account. Clusters keep their order of
// creation; the indexes find them by ID or by name and find workers by ID.
class State {
public:
    std::vector<DataCenter> dataCenters;
    std::vector<Subnet> subnets;
    std::optional<Credentials> credentials;
    std::string kubeVersion = "1.29.4";
    // The API server address new clusters get; empty: a made-up one in their data center.
    std::string masterURL;

    // How long deploying, provisioning, worker actions and removals take; 0: no time at all.
    double provisionSeconds = 0;
    SimClock clock;
    // The records on their way, oldest first.
    std::vector<Transition> transitions;

    // Counts changes; the cluster list is kept as text until the next one,
    // so that listing thousands of clusters again and again stays cheap.
    uint64_t revision = 0;
    struct {
        uint64_t revision = UINT64_MAX;
        std::string text;
    } clusterListCache;

    const DataCenter* FindDataCenter(const std::string& name) const;
    Subnet* FindSubnet(const std::string& id);

    Cluster* FindCluster(const std::string& idOrName);
    // The cluster holding the worker, or null.
    Cluster* ClusterOfWorker(const std::string& workerID);
    Worker* FindWorker(Cluster& cluster, const std::string& workerID);

    Cluster& AddCluster(Cluster cluster);
    void RemoveCluster(const std::string& id);
    Worker& AddWorker(Cluster& cluster, Worker worker);
    void RemoveWorker(Cluster& cluster, const std::string& workerID);

    template <class F>
    void ForEachCluster(F&& visit) const {
        for (const auto& [seq, cluster] : clusters_) visit(cluster);
    }
    size_t ClusterCount() const { return clusters_.size(); }

private:
    uint64_t nextSeq_ = 1;
    std::map<uint64_t, Cluster> clusters_;
    std::unordered_map<std::string, uint64_t> byID_, byName_, byWorker_;
};

// Moves every record on its way to where the clock says it is by now; the
// faults decide how some ways end.
void SettleTransitions(State& state, FaultTable& faults);

// The state behind one lock: every handler runs its whole operation inside
// it, on records brought up to date first.
class Store {
public:
    explicit Store(FaultTable& faults) : faults_(faults) {}

    template <class F>
    auto Read(F&& operation) {
        std::lock_guard lock(mutex_);
        SettleTransitions(state_, faults_);
        return operation(state_);
    }
    // An operation that may change the state.
    template <class F>
    auto Change(F&& operation) {
        std::lock_guard lock(mutex_);
        SettleTransitions(state_, faults_);
        ++state_.revision;
        return operation(state_);
    }

private:
    std::mutex mutex_;
    FaultTable& faults_;
    State state_;
};

}  // namespace sim
