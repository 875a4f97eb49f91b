/*
 * Routes a control request by its first path element, the number of elements and the method, then
 * carries it out on the fault table, the request log, the token service, the plugin repository or
 * the store. Changes to records, the provisioning time and the clock run as callbacks inside
 * Store::Change. Input that a handler refuses is answered with 400 and an object holding an
 * "error" text. What no branch answers falls through to one 404 at the end.
 */
#include "control.h"

#include <cmath>
#include <map>

#include "lifecycle.h"

namespace sim {

namespace {

Reply controlError(int status, const std::string& message) { return JSONReply(status, Json{{"error", message}}); }

// Sets the text members of `record` named in the JSON object `body`.
template <class R>
std::optional<Reply> patch(R& record, const std::map<std::string, std::string R::*>& fields, const std::string& body) {
    Json changes = Json::parse(body, nullptr, false);
    if (!changes.is_object()) return controlError(400, "expected a JSON object");
    for (const auto& [key, value] : changes.items()) {
        // The map is the list of what may be set: a key outside it, or a value that is no string,
        // such as null, is refused.
        auto field = fields.find(key);
        if (field == fields.end() || !value.is_string()) return controlError(400, "cannot set '" + key + "'");
        // The map holds pointers to members, so "state" with &Cluster::state assigns to
        // record.state.
        record.*(field->second) = value.template get<std::string>();
    }
    return std::nullopt;
}

// Keys are the JSON names that patch accepts. The map's type admits only std::string members; a
// field that is not listed, such as "name", gets a 400.
const std::map<std::string, std::string Cluster::*> ClusterFields = {
    {"state", &Cluster::state},
    {"createdDate", &Cluster::createdDate},
    {"modifiedDate", &Cluster::modifiedDate},
    {"serverURL", &Cluster::serverURL},
    {"ingressHostname", &Cluster::ingressHostname},
    {"ingressSecretName", &Cluster::ingressSecretName},
    {"masterKubeVersion", &Cluster::masterKubeVersion},
};

const std::map<std::string, std::string Worker::*> WorkerFields = {
    {"state", &Worker::state},
    {"status", &Worker::status},
    {"errorMessage", &Worker::errorMessage},
    {"privateIP", &Worker::privateIP},
    {"publicIP", &Worker::publicIP},
    {"kubeVersion", &Worker::kubeVersion},
};

Reply patchCluster(Store& store, const std::string& ref, const std::string& body) {
    // Lookup and patch share one callback, so the cluster pointer is not used outside the change
    // it was found in.
    return store.Change([&](State& state) {
        Cluster* cluster = state.FindCluster(ref);
        if (!cluster) return controlError(404, "no cluster " + ref);
        if (auto refusal = patch(*cluster, ClusterFields, body)) return *refusal;
        // An empty worker ID means the cluster's own transition; patchWorker passes the worker's
        // ID instead. This runs only after the patch was accepted, so a refused request does not
        // stop the work.
        StopTransition(state, cluster->id, "");
        return EmptyReply(204);
    });
}

Reply patchWorker(Store& store, const std::string& id, const std::string& body) {
    return store.Change([&](State& state) {
        // The path holds only the worker's ID, but FindWorker and StopTransition also need its
        // cluster, so that is looked up first. An unknown cluster and an unknown worker end in the
        // same 404.
        Cluster* cluster = state.ClusterOfWorker(id);
        Worker* worker = cluster ? state.FindWorker(*cluster, id) : nullptr;
        if (!worker) return controlError(404, "no worker " + id);
        if (auto refusal = patch(*worker, WorkerFields, body)) return *refusal;
        StopTransition(state, cluster->id, worker->id);
        return EmptyReply(204);
    });
}

// {"<key>": seconds}, a finite number of at least 0.
std::expected<double, Reply> seconds(const std::string& body, const char* key) {
    Json request = Json::parse(body, nullptr, false);
    // The order counts: contains() comes before request[key], which would insert a missing key,
    // and is_number() comes before get<double>(), which throws for other types. The size check
    // refuses additional fields, so {"advance": 5, "x": 1} is an error.
    if (!request.is_object() || !request.contains(key) || !request[key].is_number() || request.size() != 1 ||
        !std::isfinite(request[key].get<double>()) || request[key].get<double>() < 0)
        return std::unexpected(controlError(400, std::string("expected {\"") + key + "\": seconds}, at least 0"));
    return request[key].get<double>();
}

Reply setProvisioning(Store& store, const std::string& body) {
    auto value = seconds(body, "seconds");
    if (!value) return value.error();
    // Zero is a valid value here, and fractions are kept because the number stays a double.
    store.Change([&](State& state) { state.provisionSeconds = *value; });
    return EmptyReply(204);
}

Reply advanceClock(Store& store, const std::string& body) {
    auto value = seconds(body, "advance");
    if (!value) return value.error();
    // Steps add up: advancing by 60 and then by 30 puts the clock 90 seconds ahead. Since
    // seconds() refuses negative numbers, this endpoint cannot move it back.
    store.Change([&](State& state) { state.clock.Advance(*value); });
    return EmptyReply(204);
}

Reply issueTokens(TokenService& tokens, const std::string& body) {
    // An empty body is allowed and leaves both defaults in force: a lifetime of 3600 seconds and
    // an offset of 0.
    Json request = body.empty() ? Json::object() : Json::parse(body, nullptr, false);
    if (!request.is_object()) return controlError(400, "expected a JSON object");
    // Types are checked before value() reads them, because it throws for a text and would cut a
    // fraction such as 1.5 down to 1. Negative integers pass and reach Issue unchanged.
    for (const char* key : {"lifetime", "issuedAtOffset"})
        if (request.contains(key) && !request[key].is_number_integer())
            return controlError(400, std::string(key) + " must be an integer number of seconds");
    int64_t lifetime = request.value("lifetime", int64_t{3600});
    int64_t offset = request.value("issuedAtOffset", int64_t{0});
    return JSONReply(200, tokens.Issue(lifetime, offset));
}

}  // namespace

Reply HandleControl(const Incoming& request, const std::vector<std::string>& path, Controls& controls) {
    const std::string& method = request.method;
    // The path arrives split and without its "/_sim" part, so the first element names the
    // endpoint. An empty path gives an empty name, which matches no branch.
    std::string what = path.empty() ? "" : path[0];
    if (what == "requests" && path.size() == 1) {
        // A method that is not handled inside this branch, such as PUT, leaves the whole chain and
        // gets the 404 at the end.
        if (method == "GET") return JSONReply(200, controls.log.List());
        if (method == "DELETE") return controls.log.Clear(), EmptyReply(204);
    } else if (what == "faults" && path.size() == 1) {
        if (method == "GET") return JSONReply(200, controls.faults.List());
        if (method == "DELETE") return controls.faults.Clear(), EmptyReply(204);
        if (method == "POST") {
            // The whole body is parsed before anything is added, so one bad fault in a list means
            // that none of them takes effect.
            auto faults = ParseFaults(request.body);
            if (!faults) return controlError(400, faults.error());
            controls.faults.Add(std::move(*faults));
            return EmptyReply(204);
        }
    } else if (what == "tokens" && path.size() == 1 && method == "POST") {
        return issueTokens(controls.tokens, request.body);
    } else if (what == "plugin-versions" && path.size() == 1 && method == "PUT") {
        auto replaced = controls.repository.Replace(request.body);
        return replaced ? EmptyReply(204) : controlError(400, replaced.error());
    } else if (what == "provisioning" && path.size() == 1 && method == "PUT") {
        return setProvisioning(controls.store, request.body);
    } else if (what == "clock" && path.size() == 1 && method == "POST") {
        return advanceClock(controls.store, request.body);
    } else if (what == "clusters" && path.size() == 2 && method == "PATCH") {
        return patchCluster(controls.store, path[1], request.body);
    } else if (what == "workers" && path.size() == 2 && method == "PATCH") {
        return patchWorker(controls.store, path[1], request.body);
    }
    return controlError(404, "no such control endpoint: " + method + " " + request.path);
}

}  // namespace sim
