/*
 * Routes calls to the service's REST API and refuses callers whose tokens do not pass. Handle
 * answers the config path first, without tokens; for the rest checkTokens has to succeed before
 * the route table is searched, so a caller without a token gets 401 even for a path that does not
 * exist. The chosen operation runs through Store::Read or Store::Change, with a Call that bundles
 * state, request, path parameters, caller and certificate.
 */
#include "halvo_api.h"

namespace sim {

namespace {

Reply unauthorized(const std::string& code, const std::string& description) {
    return ServiceError(401, code, description, "Authentication");
}

// A "*" takes exactly one segment, and its value goes to params in order, so clusters/a/workers/b
// gives {a, b}. After a failed match params may hold leftovers, so read it only when this returns
// true.
bool matches(const std::vector<std::string>& pattern, const std::vector<std::string>& path,
             std::vector<std::string>* params) {
    if (pattern.size() != path.size()) return false;
    params->clear();
    for (size_t i = 0; i < path.size(); ++i) {
        if (pattern[i] == "*")
            params->push_back(path[i]);
        else if (pattern[i] != path[i])
            return false;
    }
    return true;
}

}  // namespace

HalvoAPI::HalvoAPI(Store& store, const TokenService& tokens, std::string scheme, std::string caPEM)
    : store_(store), tokens_(tokens), scheme_(std::move(scheme)), caPEM_(std::move(caPEM)) {
    // Operations read params by position, so moving a "*" within a pattern changes what params[0]
    // means to them. No two entries accept the same method and path, so their order does not
    // matter.
    routes_ = {
        {"GET", {"clusters"}, ListClusters},
        {"POST", {"clusters"}, CreateCluster},
        {"GET", {"clusters", "*"}, GetCluster},
        {"DELETE", {"clusters", "*"}, RemoveCluster},
        {"GET", {"clusters", "*", "config"}, GetClusterConfig},
        {"PUT", {"clusters", "*", "subnets", "*"}, AddClusterSubnet},
        {"GET", {"clusters", "*", "workers"}, ListWorkers},
        {"POST", {"clusters", "*", "workers"}, AddWorkers},
        {"PUT", {"clusters", "*", "workers", "*"}, UpdateWorker},
        {"DELETE", {"clusters", "*", "workers", "*"}, RemoveWorker},
        {"POST", {"clusters", "*", "services"}, BindService},
        {"POST", {"clusters", "*", "webhooks"}, RegisterWebhook},
        {"GET", {"workers", "*"}, GetWorker},
        {"GET", {"datacenters"}, ListDataCenters},
        {"GET", {"datacenters", "*", "machine-types"}, ListMachineTypes},
        {"GET", {"datacenters", "*", "vlans"}, ListVLANs},
        {"GET", {"subnets"}, ListSubnets},
        {"POST", {"credentials"}, SetCredentials},
        {"DELETE", {"credentials"}, UnsetCredentials},
    };
}

std::optional<Reply> HalvoAPI::checkTokens(const Incoming& request, Claims* caller) const {
    std::string iam = request.Header("Authorization");
    if (iam.empty()) return unauthorized("E0101", "The request has no IAM token in its Authorization header.");
    auto claims = tokens_.Check(iam);
    // The reason is compared word for word with the text JWTSigner::Verify gives for an expired
    // token; rewording it on one side would turn E0103 into E0102.
    if (!claims)
        return unauthorized(claims.error() == "token is expired" ? "E0103" : "E0102",
                            "The IAM token is not valid: " + claims.error() + ".");
    // An IAM-only login sends this header empty; then there is nothing to check.
    if (std::string uaa = request.Header("X-Auth-Uaa-Token"); !uaa.empty()) {
        // The UAA token only has to pass the check; its claims are dropped, and the caller's
        // identity comes from the IAM token.
        auto uaaClaims = tokens_.Check(uaa);
        if (!uaaClaims) return unauthorized("E0104", "The UAA token is not valid: " + uaaClaims.error() + ".");
    }
    *caller = *claims;
    return std::nullopt;
}

Reply HalvoAPI::publicConfig(const Incoming& request) const {
    std::string base = scheme_ + "://" + (request.host.empty() ? "127.0.0.1" : request.host);
    return JSONReply(200, Json{
                              {"uaa_url", base},
                              {"nubira_url", base},
                              {"uaa_client_id", "cf"},
                              {"uaa_client_secret", ""},
                              {"iam_url", base},
                              {"iam_papurl", base + "/pap"},
                              {"iam_pdpurl", base + "/pdp"},
                              {"iam_client_id", "nb"},
                              {"iam_client_secret", ""},
                              {"env_name", "halvo-sim"},
                              {"acct_url", base + "/accounts"},
                          });
}

Reply HalvoAPI::Handle(const Incoming& request, const std::vector<std::string>& path) {
    if (path == std::vector<std::string>{"config"}) {
        if (request.method != "GET") return ServiceError(405, "E0501", "Method not allowed.", "BadRequest");
        return publicConfig(request);
    }
    Claims caller;
    if (auto refusal = checkTokens(request, &caller)) return *refusal;

    std::vector<std::string> params;
    bool pathKnown = false;
    for (const Route& route : routes_) {
        if (!matches(route.pattern, path, &params)) continue;
        // Remembered while the search goes on, so a wrong method on a known path ends in 405: POST
        // on subnets matches the GET entry's path and then finds no other.
        pathKnown = true;
        if (request.method != route.method) continue;
        // Captures locals by reference, so the store has to run it before Handle returns.
        auto run = [&](State& state) { return route.operation(Call{state, request, params, caller, caPEM_}); };
        return request.method == "GET" ? store_.Read(run) : store_.Change(run);
    }
    if (pathKnown) return ServiceError(405, "E0501", "The method " + request.method + " is not allowed here.", "BadRequest");
    return NotFound("E0305", "There is no such resource: " + request.path);
}

}  // namespace sim
