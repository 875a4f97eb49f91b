#include "body_fields.h"
#include "lifecycle.h"
#include "operations.h"
#include "provisioning.h"
#include "wire.h"

namespace sim {

namespace {

Reply workerNotFound(const std::string& id) {
    return notFound("E0302", "The specified worker could not be found: " + id);
}

}  // namespace

Reply listWorkers(const Call& call) {
    Cluster* cluster = call.state.findCluster(call.params[0]);
    if (!cluster) return clusterNotFound(call.params[0]);
    Json list = Json::array();
    for (const Worker& worker : cluster->workers) list.push_back(toJson(worker));
    return jsonReply(200, list);
}

Reply addWorkers(const Call& call) {
    Cluster* cluster = call.state.findCluster(call.params[0]);
    if (!cluster) return clusterNotFound(call.params[0]);
    BodyFields body(call.request.body);
    std::string action = body.text("action");
    int64_t count = body.integer("count", 0);
    if (!body.error().empty()) return badRequest(body.error());
    if (action != "add") return badRequest("The action '" + action + "' is not valid here; use add.");
    if (count < 1 || count > 100) return badRequest("The number of workers to add must be between 1 and 100.");
    ClusterParameters parameters = parametersOf(*cluster);
    Json added = Json::array();
    for (int64_t i = 0; i < count; ++i) {
        Worker& worker = call.state.addWorker(*cluster, newWorker(*cluster, parameters));
        startProvisioning(call.state, *cluster, worker);
        added.push_back(worker.id);
    }
    cluster->modifiedDate = timestampNow();
    return jsonReply(201, added);
}

Reply removeWorker(const Call& call) {
    Cluster* cluster = call.state.findCluster(call.params[0]);
    if (!cluster) return clusterNotFound(call.params[0]);
    Worker* worker = call.state.findWorker(*cluster, call.params[1]);
    if (!worker) return workerNotFound(call.params[1]);
    startRemoval(call.state, *cluster, *worker);
    cluster->modifiedDate = timestampNow();
    return emptyReply(204);
}

Reply updateWorker(const Call& call) {
    Cluster* cluster = call.state.findCluster(call.params[0]);
    if (!cluster) return clusterNotFound(call.params[0]);
    Worker* worker = call.state.findWorker(*cluster, call.params[1]);
    if (!worker) return workerNotFound(call.params[1]);
    BodyFields body(call.request.body);
    std::string action = body.text("action");
    if (!body.error().empty()) return badRequest(body.error());
    if (!startAction(call.state, *cluster, *worker, action))
        return badRequest("The action '" + action + "' is not valid; use reload, os_reboot or power_cycle.");
    return emptyReply(204);
}

Reply getWorker(const Call& call) {
    Cluster* cluster = call.state.clusterOfWorker(call.params[0]);
    Worker* worker = cluster ? call.state.findWorker(*cluster, call.params[0]) : nullptr;
    return worker ? jsonReply(200, toJson(*worker)) : workerNotFound(call.params[0]);
}

}  // namespace sim
