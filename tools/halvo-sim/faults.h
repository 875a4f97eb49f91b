#pragma once

#include <chrono>
#include <condition_variable>
#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "reply.h"

namespace sim {

enum class FaultKind {
    Respond,       // answer (with the overrides, if any)
    Close,         // close the connection without an answer
    CloseMidBody,  // send the headers and half the body, then close
    Hang,          // read the request, then never answer
    // Not about requests: how the service's work on a record ends.
    ProvisionFail,  // a worker's provisioning ends in state provision_failed
    DeployStall,    // a cluster stays deploying
};

// An override for the requests that match it, first match wins. Without a
// status or body the real answer is sent (delayed or cut, as the kind says).
struct Fault {
    std::string method;      // empty: any method
    std::string path;        // exact match of the decoded path
    std::string pathPrefix;  // or a prefix of it
    std::optional<int> status;
    std::optional<std::string> body;
    std::string contentType;
    std::vector<std::pair<std::string, std::string>> headers;  // added to the answer, real or overriding
    double delaySeconds = 0;  // before anything is sent
    FaultKind kind = FaultKind::Respond;
    int remaining = -1;  // how many more requests (or records) it applies to; -1 for all
    // For ProvisionFail and DeployStall: the record it applies to (empty: any)
    // and the worker's error message.
    std::string worker, cluster, message;

    bool OverridesAnswer() const { return status || body; }
    Reply OverridingReply() const;
};

// One fault object, an array of them, or {"faults": [...]}:
//   {"method": "GET", "path": "/v1/clusters" | "pathPrefix": "/v1/",
//    "status": 500, "body": "text or any JSON", "contentType": "text/plain",
//    "headers": {"Retry-After": "2"},
//    "archive": [{"name": "dir/file.yml", "content": "text"}, ...] (a zip, served
//                as application/zip, entry names stored as given),
//    "delay": 1.5, "action": "respond|close|close-mid-body|hang", "times": 1}
// or, for the way a record ends instead of a request,
//   {"action": "provision-fail", "worker": "ID", "message": "text", "times": 1}
//   {"action": "deploy-stall", "cluster": "name or ID", "times": 1}
std::expected<std::vector<Fault>, std::string> ParseFaults(const std::string& text);

class FaultTable {
public:
    void Add(std::vector<Fault> faults);
    // Removes every fault and lets hanging requests go.
    void Clear();
    // The fault for this request, counting it as used.
    std::optional<Fault> Take(const std::string& method, const std::string& path);
    // The error message the worker's provisioning ends with, if a fault says it fails.
    std::optional<std::string> TakeProvisionFailure(const std::string& workerID);
    // Whether a fault keeps the cluster deploying.
    bool TakeDeployStall(const std::string& clusterID, const std::string& clusterName);
    Json List() const;

    // Blocks until Clear(), Shutdown() or the limit.
    void Hang(std::chrono::seconds limit);
    void Shutdown();

private:
    template <class Match>
    std::optional<Fault> takeFirst(Match&& match);

    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::vector<Fault> faults_;
    uint64_t generation_ = 0;
    bool stopping_ = false;
};

}  // namespace sim
