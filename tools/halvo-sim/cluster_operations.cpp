/*
 * Answers the requests about clusters: listing, lookup, creation, removal, configuration download,
 * subnets, service bindings and webhooks. A handler that is given a cluster reference resolves it
 * first and answers 404 when it is unknown; bodies are read through BodyFields and checked before
 * a record is touched. Creation and removal answer as soon as StartDeployment or StartRemoval has
 * been called. The refusals share the small reply helpers at the top, so that a kind of error
 * keeps the same status and code.
 */
#include "body_fields.h"
#include "config_archive.h"
#include "lifecycle.h"
#include "operations.h"
#include "provisioning.h"
#include "random.h"
#include "wire.h"

namespace sim {

Reply BadRequest(const std::string& description) { return ServiceError(400, "E0201", description, "BadRequest"); }
Reply NotFound(const std::string& code, const std::string& description) {
    return ServiceError(404, code, description, "NotFound");
}
Reply Conflict(const std::string& description) { return ServiceError(409, "E0401", description, "Conflict"); }
Reply ClusterNotFound(const std::string& ref) {
    return NotFound("E0301", "The specified cluster could not be found: " + ref);
}

namespace {

// Counted in bytes, not characters: a name of 60 two-byte UTF-8 letters is 120 long and refused.
constexpr size_t MaxNameLength = 100;
constexpr int64_t MaxWorkers = 100;

bool hasControlCharacter(const std::string& text) {
    // The bytes are read as unsigned because a signed char would make UTF-8 bytes negative, and
    // they would then count as below 0x20. An "é" (C3 A9) passes this way.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return true;
    return false;
}

// The result points into dc.vlans and holds only while that list is unchanged; null means the data
// center has no VLAN with this ID.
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
    if (parameters.name.empty()) return BadRequest("The cluster name is required.");
    if (parameters.name.size() > MaxNameLength || hasControlCharacter(parameters.name))
        return BadRequest("The cluster name is not valid.");
    if (parameters.machineType.empty()) return BadRequest("The machine type is required.");
    if (parameters.workerNum < 1 || parameters.workerNum > MaxWorkers)
        return BadRequest("The number of workers must be between 1 and " + std::to_string(MaxWorkers) + ".");
    if (parameters.billing != "hourly" && parameters.billing != "monthly")
        return BadRequest("The billing must be 'hourly' or 'monthly'.");
    if (parameters.isolation != "public" && parameters.isolation != "private")
        return BadRequest("The isolation must be 'public' or 'private'.");
    // Only the type "free" may leave out the data center. It then goes to the first one, so
    // state.dataCenters must not be empty here.
    bool paid = parameters.machineType != "free";
    if (paid && parameters.dataCenter.empty())
        return BadRequest("A data center is required for the machine type " + parameters.machineType + ".");
    *dc = parameters.dataCenter.empty() ? &state.dataCenters.front() : state.FindDataCenter(parameters.dataCenter);
    if (!*dc) return BadRequest("The data center " + parameters.dataCenter + " is not available.");
    if (!offersMachineType(**dc, parameters.machineType))
        return BadRequest("The machine type " + parameters.machineType + " is not available in " + (*dc)->name + ".");
    if (paid) {
        // Both VLANs are optional, but one that is named must exist in the chosen data center and
        // be of the kind it is given for: the ID of a public VLAN in privateVlan is refused.
        for (auto [id, type] : {std::pair{&parameters.privateVlan, "private"}, std::pair{&parameters.publicVlan, "public"}}) {
            if (id->empty()) continue;
            const VLAN* vlan = findVlan(**dc, *id);
            if (!vlan || vlan->type != type)
                return BadRequest("The " + std::string(type) + " VLAN " + *id + " is not available in " + (*dc)->name + ".");
        }
    }
    // The name is compared last, so a request that is wrong in itself gets a 400 even when its
    // name is also taken.
    if (state.FindCluster(parameters.name)) return Conflict("A cluster with the name " + parameters.name + " already exists.");
    return std::nullopt;
}

}  // namespace

Reply ListClusters(const Call& call) {
    auto& cache = call.state.clusterListCache;
    // The list text is rebuilt only when the revision has moved. A change to cluster data that
    // leaves the revision alone would therefore not show up in this answer.
    if (cache.revision != call.state.revision) {
        Json list = Json::array();
        call.state.ForEachCluster([&](const Cluster& cluster) { list.push_back(ToJson(cluster)); });
        cache.text = DumpJson(list);
        cache.revision = call.state.revision;
    }
    return Reply{200, "application/json", cache.text};
}

Reply GetCluster(const Call& call) {
    Cluster* cluster = call.state.FindCluster(call.params[0]);
    return cluster ? JSONReply(200, ToJson(*cluster)) : ClusterNotFound(call.params[0]);
}

Reply CreateCluster(const Call& call) {
    BodyFields body(call.request.body);
    ClusterParameters parameters;
    parameters.name = body.Text("name");
    parameters.machineType = body.Text("machineType");
    parameters.dataCenter = body.Text("dataCenter");
    parameters.privateVlan = body.Text("privateVlan");
    parameters.publicVlan = body.Text("publicVlan");
    // A missing count becomes 0 and is refused below; there is no default number of workers.
    int64_t workers = body.Integer("workerNum", 0);
    parameters.billing = body.Text("billing");
    parameters.isolation = body.Text("isolation");
    // Checked before the defaults are filled in, since a field of the wrong type reads as empty
    // and would otherwise pass for one left out.
    if (!body.Error().empty()) return BadRequest(body.Error());
    // Range first, then the narrowing to int: 4294967297 cast directly would typically become 1.
    // Anything outside 1 to 100 turns into 0, which checkClusterParameters refuses with the
    // message about the range.
    parameters.workerNum = workers < 1 || workers > MaxWorkers ? 0 : static_cast<int>(workers);
    if (parameters.billing.empty()) parameters.billing = "hourly";
    if (parameters.isolation.empty()) parameters.isolation = "public";
    // VLANs given for a free cluster are dropped without an error, and checkClusterParameters
    // skips them too.
    if (parameters.machineType == "free") parameters.privateVlan = parameters.publicVlan = "";

    const DataCenter* dc = nullptr;
    if (auto refusal = checkClusterParameters(call.state, parameters, &dc)) return *refusal;
    // The record goes into the state first, because the deployment works on the stored cluster
    // that AddCluster returns and not on the temporary one.
    Cluster& cluster = call.state.AddCluster(NewCluster(parameters, *dc, call.state));
    StartDeployment(call.state, cluster);
    return JSONReply(201, Json{{"id", cluster.id}});
}

Reply RemoveCluster(const Call& call) {
    Cluster* cluster = call.state.FindCluster(call.params[0]);
    if (!cluster) return ClusterNotFound(call.params[0]);
    StartRemoval(call.state, *cluster);
    return EmptyReply(204);
}

Reply GetClusterConfig(const Call& call) {
    Cluster* cluster = call.state.FindCluster(call.params[0]);
    if (!cluster) return ClusterNotFound(call.params[0]);
    // The caller's own token, without its type, becomes the credential inside the downloaded
    // configuration.
    std::string token(StripBearer(call.request.Header("Authorization")));
    auto archive = BuildConfigArchive(*cluster, call.caPEM, call.caller.identity.userName, token);
    if (!archive) return ServiceError(500, "E0901", archive.error(), "General");
    return Reply{200, "application/zip", std::move(*archive)};
}

Reply AddClusterSubnet(const Call& call) {
    Cluster* cluster = call.state.FindCluster(call.params[0]);
    if (!cluster) return ClusterNotFound(call.params[0]);
    Subnet* subnet = call.state.FindSubnet(call.params[1]);
    if (!subnet) return NotFound("E0304", "The specified subnet could not be found: " + call.params[1]);
    // Only another cluster's subnet is a conflict. Adding a subnet again to the cluster that has
    // it skips the block below and still answers 201, without a second entry in subnetIDs.
    if (!subnet->clusterID.empty() && subnet->clusterID != cluster->id)
        return Conflict("The subnet " + subnet->id + " is already in use by another cluster.");
    if (subnet->clusterID.empty()) {
        // The link is kept on both sides, the subnet naming its cluster and the cluster listing
        // the subnet, so the two must change together.
        subnet->clusterID = cluster->id;
        cluster->subnetIDs.push_back(subnet->id);
        cluster->modifiedDate = TimestampNow();
    }
    return EmptyReply(201);
}

Reply BindService(const Call& call) {
    Cluster* cluster = call.state.FindCluster(call.params[0]);
    if (!cluster) return ClusterNotFound(call.params[0]);
    BodyFields body(call.request.body);
    ServiceBinding binding;
    binding.spaceGUID = body.Text("spaceGUID");
    binding.serviceInstanceGUID = body.Text("serviceInstanceGUID");
    binding.namespaceID = body.Text("namespaceID");
    if (!body.Error().empty()) return BadRequest(body.Error());
    if (binding.spaceGUID.empty()) return BadRequest("The space GUID is required.");
    if (binding.serviceInstanceGUID.empty()) return BadRequest("The service instance is required.");
    if (binding.namespaceID.empty()) return BadRequest("The namespace is required.");
    // The pair of service instance and namespace identifies a binding. The same instance may be
    // bound to a second namespace, and a different spaceGUID does not make a duplicate acceptable.
    for (const ServiceBinding& existing : cluster->bindings)
        if (existing.serviceInstanceGUID == binding.serviceInstanceGUID && existing.namespaceID == binding.namespaceID)
            return Conflict("The service instance is already bound to the namespace " + binding.namespaceID + ".");
    // The secret name depends on the instance alone, so bindings of one instance in two namespaces
    // carry the same name.
    binding.secretName = "binding-" + FileSafe(binding.serviceInstanceGUID);
    binding.binding = RandomHex(40);
    cluster->bindings.push_back(binding);
    return JSONReply(201, ToJson(binding));
}

Reply RegisterWebhook(const Call& call) {
    Cluster* cluster = call.state.FindCluster(call.params[0]);
    if (!cluster) return ClusterNotFound(call.params[0]);
    BodyFields body(call.request.body);
    // Braced initializers are evaluated from left to right, so with several fields of the wrong
    // type the error names type before url and url before level.
    Webhook hook{RandomHex(16), body.Text("type"), body.Text("url"), body.Text("level")};
    if (!body.Error().empty()) return BadRequest(body.Error());
    if (hook.level.empty()) hook.level = "Warning";
    // A missing type arrives here as an empty text and is refused as well; only the level has a
    // default.
    if (hook.type != "slack") return BadRequest("The webhook type '" + hook.type + "' is not supported; use slack.");
    if (!hook.url.starts_with("https://") && !hook.url.starts_with("http://"))
        return BadRequest("The webhook URL must be an http or https URL.");
    if (hook.level != "Normal" && hook.level != "Warning")
        return BadRequest("The webhook level must be Normal or Warning.");
    cluster->webhooks.push_back(hook);
    return JSONReply(201, Json(hook.id));
}

}  // namespace sim
