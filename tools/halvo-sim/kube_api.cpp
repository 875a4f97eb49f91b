/*
 * Plays a small read-only part of a cluster's Kubernetes API: discovery, version and the namespace
 * list. The constructor builds the version and namespace answers once, and Handle sends them
 * unchanged or assembles the discovery lists per request. Handle checks the token first, then the
 * path, then the method, and reports each refusal as a Status object.
 */
#include "kube_api.h"

#include <ctime>
#include <vector>

#include "provisioning.h"
#include "random.h"

namespace sim {

namespace {

using Path = std::vector<std::string>;

// Kubernetes answers a failure with a Status object instead of the resource.
Reply status(int code, const std::string& reason, const std::string& message) {
    return JSONReply(code, Json{{"kind", "Status"},
                                {"apiVersion", "v1"},
                                {"metadata", Json::object()},
                                {"status", "Failure"},
                                {"message", message},
                                {"reason", reason},
                                {"code", code}});
}

// A random (version 4) UUID, as Kubernetes gives every object.
std::string newUID() {
    // The cuts below make groups of 8, 4, 4, 4 and 12 out of 32 digits. Position 12 opens the
    // third group and holds the version; position 16 opens the fourth.
    std::string hex = RandomHex(32);
    hex[12] = '4';
    // The variant digit must be 8, 9, a or b, so the index has to stay within 0 to 3.
    hex[16] = "89ab"[RandomNumber(4)];
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20);
}

// Splits at the first two dots: 1.30.4 has them at 1 and 4, so minor is substr(2, 2), which is 30.
// Without a second dot the length is huge and substr stops at the end, so 1.30 gives 30 too.
// Without a dot, major is the whole text and minor is empty.
Json versionInfo(const std::string& version, const std::string& buildDate) {
    size_t dot = version.find('.');
    size_t second = version.find('.', dot == std::string::npos ? dot : dot + 1);
    std::string major = version.substr(0, dot);
    std::string minor = dot == std::string::npos ? "" : version.substr(dot + 1, second - dot - 1);
    return Json{{"major", major},       {"minor", minor},         {"gitVersion", "v" + version},
                {"gitTreeState", "clean"}, {"buildDate", buildDate}, {"goVersion", "go1.21.9"},
                {"compiler", "gc"},      {"platform", "linux/amd64"}};
}

// The namespaces every cluster starts with, made once so that their UIDs and
// creation times stay put.
Json namespaceList() {
    std::string created = RFC3339Now();
    Json items = Json::array();
    // The items get 1, 2 and 3, and the list then carries 4, one above its last item.
    int resourceVersion = 1;
    for (const char* name : {"default", "kube-system", "kube-public"}) {
        items.push_back(Json{
            {"metadata",
             {{"name", name},
              {"uid", newUID()},
              {"resourceVersion", std::to_string(resourceVersion++)},
              {"creationTimestamp", created},
              {"labels", {{"kubernetes.io/metadata.name", name}}}}},
            {"spec", {{"finalizers", Json::array({"kubernetes"})}}},
            {"status", {{"phase", "Active"}}},
        });
    }
    return Json{{"kind", "NamespaceList"},
                {"apiVersion", "v1"},
                {"metadata", {{"resourceVersion", std::to_string(resourceVersion)}}},
                {"items", items}};
}

}  // namespace

KubeAPI::KubeAPI(const TokenService& tokens, std::string address, const std::string& version)
    : tokens_(tokens), address_(std::move(address)), version_(versionInfo(version, RFC3339Now())),
      namespaces_(namespaceList()) {}

bool KubeAPI::authorized(const Incoming& request) const {
    // Kept in a named string because StripBearer returns a view into it, which a temporary would
    // leave dangling.
    std::string header = request.Header("Authorization");
    std::string_view token = StripBearer(header);
    // A token without its "Bearer" type is not a bearer token.
    return token.size() < header.size() && !token.empty() && tokens_.Check(token).has_value();
}

Reply KubeAPI::Handle(const Incoming& request) const {
    if (!authorized(request)) return status(401, "Unauthorized", "Unauthorized");
    const Path& path = request.segments;
    Json answer;
    if (path == Path{"api"}) {
        answer = Json{{"kind", "APIVersions"},
                      {"versions", Json::array({"v1"})},
                      {"serverAddressByClientCIDRs",
                       Json::array({Json{{"clientCIDR", "0.0.0.0/0"}, {"serverAddress", address_}}})}};
    } else if (path == Path{"apis"}) {
        // The empty group list tells clients there is nothing beyond the core v1 group.
        answer = Json{{"kind", "APIGroupList"}, {"apiVersion", "v1"}, {"groups", Json::array()}};
    } else if (path == Path{"api", "v1"}) {
        answer = Json{{"kind", "APIResourceList"},
                      {"groupVersion", "v1"},
                      {"resources", Json::array({Json{{"name", "namespaces"},
                                                      {"singularName", "namespace"},
                                                      {"namespaced", false},
                                                      {"kind", "Namespace"},
                                                      {"verbs", Json::array({"get", "list"})},
                                                      {"shortNames", Json::array({"ns"})}}})}};
    } else if (path == Path{"api", "v1", "namespaces"}) {
        answer = namespaces_;
    } else if (path == Path{"version"}) {
        answer = version_;
    } else {
        return status(404, "NotFound", "the server could not find the requested resource");
    }
    // Tested after the path, so POST to version gets 405, while POST to an unknown path has
    // already got 404.
    if (request.method != "GET")
        return status(405, "MethodNotAllowed", "the server does not allow this method on the requested resource");
    return JSONReply(200, answer);
}

}  // namespace sim
