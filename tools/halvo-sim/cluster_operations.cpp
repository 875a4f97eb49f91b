#include "body_fields.h"
#include "config_archive.h"
#include "lifecycle.h"
#include "operations.h"
#include "provisioning.h"
#include "random.h"
#include "wire.h"

namespace sim {

Reply badRequest(const std::string& description) { return serviceError(400, "E0201", description, "BadRequest"); }
Reply notFound(const std::string& code, const std::string& description) {
    return serviceError(404, code, description, "NotFound");
}
Reply conflict(const std::string& description) { return serviceError(409, "E0401", description, "Conflict"); }
Reply clusterNotFound(const std::string& ref) {
    return notFound("E0301", "The specified cluster could not be found: " + ref);
}

namespace {

constexpr size_t MaxNameLength = 100;
constexpr int64_t MaxWorkers = 100;

bool hasControlCharacter(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return true;
    return false;
}

const VLAN* findVlan(const DataCenter& dc, const std::string& id) {
    for (const VLAN& vlan : dc.vlans)
        if (vlan.id == id) return &vlan;
    return nullptr;
}

bool offersMachineType(const DataCenter& dc, const std::string& name) {
    for (const MachineType& type : dc.machineTypes)
        if (type.name == name) return true;
    return false;
}

// Checks a creation request against the account's infrastructure; on success *dc is where the cluster goes.
std::optional<Reply> checkClusterParameters(State& state, const ClusterParameters& parameters, const DataCenter** dc) {
    if (parameters.name.empty()) return badRequest("The cluster name is required.");
    if (parameters.name.size() > MaxNameLength || hasControlCharacter(parameters.name))
        return badRequest("The cluster name is not valid.");
    if (parameters.machineType.empty()) return badRequest("The machine type is required.");
    if (parameters.workerNum < 1 || parameters.workerNum > MaxWorkers)
        return badRequest("The number of workers must be between 1 and " + std::to_string(MaxWorkers) + ".");
    if (parameters.billing != "hourly" && parameters.billing != "monthly")
        return badRequest("The billing must be 'hourly' or 'monthly'.");
    if (parameters.isolation != "public" && parameters.isolation != "private")
        return badRequest("The isolation must be 'public' or 'private'.");
    bool paid = parameters.machineType != "free";
    if (paid && parameters.dataCenter.empty())
        return badRequest("A data center is required for the machine type " + parameters.machineType + ".");
    *dc = parameters.dataCenter.empty() ? &state.dataCenters.front() : state.findDataCenter(parameters.dataCenter);
    if (!*dc) return badRequest("The data center " + parameters.dataCenter + " is not available.");
    if (!offersMachineType(**dc, parameters.machineType))
        return badRequest("The machine type " + parameters.machineType + " is not available in " + (*dc)->name + ".");
    if (paid) {
        for (auto [id, type] : {std::pair{&parameters.privateVlan, "private"}, std::pair{&parameters.publicVlan, "public"}}) {
            if (id->empty()) continue;
            const VLAN* vlan = findVlan(**dc, *id);
            if (!vlan || vlan->type != type)
                return badRequest("The " + std::string(type) + " VLAN " + *id + " is not available in " + (*dc)->name + ".");
        }
    }
    if (state.findCluster(parameters.name)) return conflict("A cluster with the name " + parameters.name + " already exists.");
    return std::nullopt;
}

}  // namespace

Reply listClusters(const Call& call) {
    auto& cache = call.state.clusterListCache;
    if (cache.revision != call.state.revision) {
        Json list = Json::array();
        call.state.forEachCluster([&](const Cluster& cluster) { list.push_back(toJson(cluster)); });
        cache.text = dumpJson(list);
        cache.revision = call.state.revision;
    }
    return Reply{200, "application/json", cache.text};
}

Reply getCluster(const Call& call) {
    Cluster* cluster = call.state.findCluster(call.params[0]);
    return cluster ? jsonReply(200, toJson(*cluster)) : clusterNotFound(call.params[0]);
}

Reply createCluster(const Call& call) {
    BodyFields body(call.request.body);
    ClusterParameters parameters;
    parameters.name = body.text("name");
    parameters.machineType = body.text("machineType");
    parameters.dataCenter = body.text("dataCenter");
    parameters.privateVlan = body.text("privateVlan");
    parameters.publicVlan = body.text("publicVlan");
    int64_t workers = body.integer("workerNum", 0);
    parameters.billing = body.text("billing");
    parameters.isolation = body.text("isolation");
    if (!body.error().empty()) return badRequest(body.error());
    parameters.workerNum = workers < 1 || workers > MaxWorkers ? 0 : static_cast<int>(workers);
    if (parameters.billing.empty()) parameters.billing = "hourly";
    if (parameters.isolation.empty()) parameters.isolation = "public";
    if (parameters.machineType == "free") parameters.privateVlan = parameters.publicVlan = "";

    const DataCenter* dc = nullptr;
    if (auto refusal = checkClusterParameters(call.state, parameters, &dc)) return *refusal;
    Cluster& cluster = call.state.addCluster(newCluster(parameters, *dc, call.state));
    startDeployment(call.state, cluster);
    return jsonReply(201, Json{{"id", cluster.id}});
}

Reply removeCluster(const Call& call) {
    Cluster* cluster = call.state.findCluster(call.params[0]);
    if (!cluster) return clusterNotFound(call.params[0]);
    startRemoval(call.state, *cluster);
    return emptyReply(204);
}

Reply getClusterConfig(const Call& call) {
    Cluster* cluster = call.state.findCluster(call.params[0]);
    if (!cluster) return clusterNotFound(call.params[0]);
    std::string token(stripBearer(call.request.header("Authorization")));
    auto archive = buildConfigArchive(*cluster, call.caPEM, call.caller.identity.userName, token);
    if (!archive) return serviceError(500, "E0901", archive.error(), "General");
    return Reply{200, "application/zip", std::move(*archive)};
}

Reply addClusterSubnet(const Call& call) {
    Cluster* cluster = call.state.findCluster(call.params[0]);
    if (!cluster) return clusterNotFound(call.params[0]);
    Subnet* subnet = call.state.findSubnet(call.params[1]);
    if (!subnet) return notFound("E0304", "The specified subnet could not be found: " + call.params[1]);
    if (!subnet->clusterID.empty() && subnet->clusterID != cluster->id)
        return conflict("The subnet " + subnet->id + " is already in use by another cluster.");
    if (subnet->clusterID.empty()) {
        subnet->clusterID = cluster->id;
        cluster->subnetIDs.push_back(subnet->id);
        cluster->modifiedDate = timestampNow();
    }
    return emptyReply(201);
}

Reply bindService(const Call& call) {
    Cluster* cluster = call.state.findCluster(call.params[0]);
    if (!cluster) return clusterNotFound(call.params[0]);
    BodyFields body(call.request.body);
    ServiceBinding binding;
    binding.spaceGUID = body.text("spaceGUID");
    binding.serviceInstanceGUID = body.text("serviceInstanceGUID");
    binding.namespaceID = body.text("namespaceID");
    if (!body.error().empty()) return badRequest(body.error());
    if (binding.spaceGUID.empty()) return badRequest("The space GUID is required.");
    if (binding.serviceInstanceGUID.empty()) return badRequest("The service instance is required.");
    if (binding.namespaceID.empty()) return badRequest("The namespace is required.");
    for (const ServiceBinding& existing : cluster->bindings)
        if (existing.serviceInstanceGUID == binding.serviceInstanceGUID && existing.namespaceID == binding.namespaceID)
            return conflict("The service instance is already bound to the namespace " + binding.namespaceID + ".");
    binding.secretName = "binding-" + fileSafe(binding.serviceInstanceGUID);
    binding.binding = randomHex(40);
    cluster->bindings.push_back(binding);
    return jsonReply(201, toJson(binding));
}

Reply registerWebhook(const Call& call) {
    Cluster* cluster = call.state.findCluster(call.params[0]);
    if (!cluster) return clusterNotFound(call.params[0]);
    BodyFields body(call.request.body);
    Webhook hook{randomHex(16), body.text("type"), body.text("url"), body.text("level")};
    if (!body.error().empty()) return badRequest(body.error());
    if (hook.level.empty()) hook.level = "Warning";
    if (hook.type != "slack") return badRequest("The webhook type '" + hook.type + "' is not supported; use slack.");
    if (!hook.url.starts_with("https://") && !hook.url.starts_with("http://"))
        return badRequest("The webhook URL must be an http or https URL.");
    if (hook.level != "Normal" && hook.level != "Warning")
        return badRequest("The webhook level must be Normal or Warning.");
    cluster->webhooks.push_back(hook);
    return jsonReply(201, Json(hook.id));
}

}  // namespace sim
