/*
 * Answers worker requests against the simulator state that each call carries. A handler first
 * finds the cluster and, where it needs one, the worker, and returns a not-found reply before it
 * changes anything. New, removed and updated workers are handed to the Start functions, and the
 * reply then holds JSON from ToJson, a list of ids or no body.
 */
#include "body_fields.h"
#include "lifecycle.h"
#include "operations.h"
#include "provisioning.h"
#include "wire.h"

namespace sim {

namespace {

Reply workerNotFound(const std::string& id) {
    return NotFound("E0302", "The specified worker could not be found: " + id);
}

}  // namespace

Reply ListWorkers(const Call& call) {
    Cluster* cluster = call.state.FindCluster(call.params[0]);
    if (!cluster) return ClusterNotFound(call.params[0]);
    // Starting from an explicit array makes a cluster without workers answer with an empty list.
    Json list = Json::array();
    for (const Worker& worker : cluster->workers) list.push_back(ToJson(worker));
    return JSONReply(200, list);
}

Reply AddWorkers(const Call& call) {
    Cluster* cluster = call.state.FindCluster(call.params[0]);
    if (!cluster) return ClusterNotFound(call.params[0]);
    BodyFields body(call.request.body);
    std::string action = body.Text("action");
    int64_t count = body.Integer("count", 0);
    // Both fields are read before this one check, and every check comes before the loop, so a
    // rejected request adds no workers.
    if (!body.Error().empty()) return BadRequest(body.Error());
    if (action != "add") return BadRequest("The action '" + action + "' is not valid here; use add.");
    if (count < 1 || count > 100) return BadRequest("The number of workers to add must be between 1 and 100.");
    ClusterParameters parameters = ParametersOf(*cluster);
    Json added = Json::array();
    for (int64_t i = 0; i < count; ++i) {
        // Provisioning must get the worker as stored in the state, so it uses the reference
        // AddWorker returns.
        Worker& worker = call.state.AddWorker(*cluster, NewWorker(*cluster, parameters));
        StartProvisioning(call.state, *cluster, worker);
        added.push_back(worker.id);
    }
    cluster->modifiedDate = TimestampNow();
    return JSONReply(201, added);
}

Reply RemoveWorker(const Call& call) {
    Cluster* cluster = call.state.FindCluster(call.params[0]);
    if (!cluster) return ClusterNotFound(call.params[0]);
    Worker* worker = call.state.FindWorker(*cluster, call.params[1]);
    if (!worker) return workerNotFound(call.params[1]);
    StartRemoval(call.state, *cluster, *worker);
    cluster->modifiedDate = TimestampNow();
    return EmptyReply(204);
}

Reply UpdateWorker(const Call& call) {
    Cluster* cluster = call.state.FindCluster(call.params[0]);
    if (!cluster) return ClusterNotFound(call.params[0]);
    Worker* worker = call.state.FindWorker(*cluster, call.params[1]);
    if (!worker) return workerNotFound(call.params[1]);
    BodyFields body(call.request.body);
    std::string action = body.Text("action");
    if (!body.Error().empty()) return BadRequest(body.Error());
    // StartAction decides which actions exist; its false result becomes the bad-request reply.
    if (!StartAction(call.state, *cluster, *worker, action))
        return BadRequest("The action '" + action + "' is not valid; use reload, os_reboot or power_cycle.");
    return EmptyReply(204);
}

Reply GetWorker(const Call& call) {
    // The first parameter here is the worker's id, not the cluster's, so the owning cluster is
    // searched for first. An unknown id gives no cluster and ends in the same not-found reply.
    Cluster* cluster = call.state.ClusterOfWorker(call.params[0]);
    Worker* worker = cluster ? call.state.FindWorker(*cluster, call.params[0]) : nullptr;
    return worker ? JSONReply(200, ToJson(*worker)) : workerNotFound(call.params[0]);
}

}  // namespace sim
