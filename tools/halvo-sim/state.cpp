/*
 * Stores clusters under increasing sequence numbers and keeps the indexes by ID, name and worker
 * ID in step with them. Clusters and workers must be added and removed through these methods,
 * because a lookup throws if an index entry outlives its cluster. Nothing here locks; Store holds
 * its mutex around each operation.
 */
#include "state.h"

#include <algorithm>

namespace sim {

const DataCenter* State::FindDataCenter(const std::string& name) const {
    for (const DataCenter& dc : dataCenters)
        if (dc.name == name) return &dc;
    return nullptr;
}

Subnet* State::FindSubnet(const std::string& id) {
    for (Subnet& subnet : subnets)
        if (subnet.id == id) return &subnet;
    return nullptr;
}

Cluster* State::FindCluster(const std::string& idOrName) {
    // An ID wins over another cluster's equal name.
    if (auto it = byID_.find(idOrName); it != byID_.end()) return &clusters_.at(it->second);
    if (auto it = byName_.find(idOrName); it != byName_.end()) return &clusters_.at(it->second);
    return nullptr;
}

Cluster* State::ClusterOfWorker(const std::string& workerID) {
    auto it = byWorker_.find(workerID);
    return it == byWorker_.end() ? nullptr : &clusters_.at(it->second);
}

Worker* State::FindWorker(Cluster& cluster, const std::string& workerID) {
    for (Worker& worker : cluster.workers)
        if (worker.id == workerID) return &worker;
    return nullptr;
}

Cluster& State::AddCluster(Cluster cluster) {
    uint64_t seq = nextSeq_++;
    byID_[cluster.id] = seq;
    byName_[cluster.name] = seq;
    for (const Worker& worker : cluster.workers) byWorker_[worker.id] = seq;
    // The indexes are filled first, as the move empties the record. References to map elements
    // stay valid when other clusters come or go.
    return clusters_.emplace(seq, std::move(cluster)).first->second;
}

void State::RemoveCluster(const std::string& id) {
    auto it = byID_.find(id);
    if (it == byID_.end()) return;
    Cluster& cluster = clusters_.at(it->second);
    for (const Worker& worker : cluster.workers) byWorker_.erase(worker.id);
    for (Subnet& subnet : subnets)
        if (subnet.clusterID == id) subnet.clusterID.clear();
    byName_.erase(cluster.name);
    clusters_.erase(it->second);
    // Erased by iterator, since `id` may refer to the record just destroyed.
    byID_.erase(it);
}

Worker& State::AddWorker(Cluster& cluster, Worker worker) {
    byWorker_[worker.id] = byID_.at(cluster.id);
    // Growing the vector can move its elements, so Worker pointers obtained earlier must not be
    // used afterwards.
    cluster.workers.push_back(std::move(worker));
    return cluster.workers.back();
}

void State::RemoveWorker(Cluster& cluster, const std::string& workerID) {
    byWorker_.erase(workerID);
    std::erase_if(cluster.workers, [&](const Worker& w) { return w.id == workerID; });
}

}  // namespace sim
