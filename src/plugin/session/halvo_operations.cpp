/*
 * Turns each operation on clusters, workers, data centers and credentials into one HTTP request.
 * Path arguments go through segment() first, so an empty one returns its error before anything is
 * sent. The rest is left to makeRequest, which takes the method, the path, an optional body from
 * jsonPayload() and an optional target for the answer. GET operations that return a value use
 * get(), which hands the answer's text to answer_ when that is set; without it, cluster and worker
 * lists are gathered through their callback overloads by collect().
 */
#include "halvo-api/worker.h"
#include "plugin/session/halvo.h"
#include "sdk/common/encoding/path_segment.h"
#include "plugin/session/trace_rendering.h"
#include "sdk/common/json/reindent.h"

namespace session {

namespace {

// Encodes the record twice, in full and then masked with PrivateDataMask. The two texts have the
// same type, so their order in the braces is what tells them apart.
template <class R>
Payload jsonPayload(const R& record) {
    return {json::Encode(record), json::EncodeMasked(record, PrivateDataMask)};
}

// A path parameter as one path segment. An empty one would address the
// collection above it (DELETE /clusters/ instead of one cluster), so it is
// refused.
Result<std::string> segment(std::string_view what, std::string_view value) {
    if (value.empty()) return Fail("The " + std::string(what) + " must not be empty");
    // Escaping keeps the value inside its segment: "a/b" becomes a%2Fb and ".." becomes %2E%2E, so
    // neither can change which resource the path names.
    return encoding::EscapePathSegment(value);
}

// Fills the sentence in segment(), giving "The cluster name or ID must not be empty".
constexpr std::string_view ClusterWhat = "cluster name or ID";

// A list read element by element, collected.
template <class T, class Read>
Result<std::vector<T>> collect(Read read) {
    std::vector<T> items;
    // The callback refers to the local items, so read must be done with it when it returns. On
    // failure the elements gathered so far are dropped and only the error is returned.
    if (Status listed = read([&items](const T& item) { items.push_back(item); }); !listed) {
        return std::unexpected(listed.error());
    }
    return items;
}

// Lets get() choose, at compile time, the size limit and the text given to Reindent by whether the
// result is a list.
template <class T>
inline constexpr bool IsList = false;
template <class T>
inline constexpr bool IsList<std::vector<T>> = true;

}  // namespace

// Sends a GET and decodes the answer into T. With answer_ set, the value returned is a default T
// that was never filled, and the real result is the text written to *answer_.
template <class T>
Result<T> HalvoEndpoint::get(std::string_view path) {
    T value{};
    rest::Target target = value;
    if (answer_) {
        // The answer must decode as the operation's result, so that a script
        // sees a failure exactly where the table would; no record is kept,
        // and the text is copied as it stands.
        target = rest::DecodeWith{[write = answer_](std::string_view text, json::Trailing trailing) -> Status {
                                      // Checked before anything is written, so an answer that does
                                      // not decode leaves the output untouched.
                                      if (Status decoded = json::Check<T>(text, trailing); !decoded) return decoded;
                                      json::Reindent(text, 2, IsList<T> ? "[]" : "", *write);
                                      return {};
                                  },
                                  IsList<T> ? rest::WholeAnswerLimit : rest::ValueLimit};
    }
    if (Status sent = makeRequest("GET", path, std::nullopt, target); !sent) return std::unexpected(sent.error());
    return value;
}

Result<std::vector<api::Cluster>> HalvoEndpoint::GetAllClusters() {
    // The answer text needs the whole body; otherwise the list is read as it
    // arrives.
    if (answer_) return get<std::vector<api::Cluster>>("/clusters");
    // The lambda selects the overload that takes a callback; that one sends the request.
    return collect<api::Cluster>([this](const auto& each) { return GetAllClusters(each); });
}

// Hands over elements while the list is being read, so each may already have seen some when an
// error is returned. This overload does not look at answer_.
Status HalvoEndpoint::GetAllClusters(const std::function<void(const api::Cluster&)>& each,
                                     json::FieldSet<api::Cluster> keep) {
    return makeRequest("GET", "/clusters", std::nullopt, rest::ListElements<api::Cluster>{each, keep});
}

Result<api::Cluster> HalvoEndpoint::GetCluster(std::string_view cluster) {
    const Result<std::string> id = segment(ClusterWhat, cluster);
    if (!id) return std::unexpected(id.error());
    return get<api::Cluster>("/clusters/" + *id);
}

// Passing a target makes a body necessary: an empty answer is an error here, whereas RemoveCluster
// passes no target.
Status HalvoEndpoint::CreateCluster(const api::ClusterConfig& config) {
    json::Value answer;  // any JSON the service sends back; not used
    return makeRequest("POST", "/clusters", jsonPayload(config), answer);
}

Status HalvoEndpoint::RemoveCluster(std::string_view cluster) {
    const Result<std::string> id = segment(ClusterWhat, cluster);
    if (!id) return std::unexpected(id.error());
    return makeRequest("DELETE", "/clusters/" + *id, std::nullopt);
}

// Both IDs are checked before sending; if both are empty, the error names the cluster ID.
Status HalvoEndpoint::AddClusterSubnet(std::string_view clusterID, std::string_view subnetID) {
    const Result<std::string> cluster = segment("cluster ID", clusterID);
    if (!cluster) return std::unexpected(cluster.error());
    const Result<std::string> subnet = segment("subnet ID", subnetID);
    if (!subnet) return std::unexpected(subnet.error());
    return makeRequest("PUT", "/clusters/" + *cluster + "/subnets/" + *subnet, std::nullopt);
}

Result<std::vector<api::Worker>> HalvoEndpoint::GetClusterWorkers(std::string_view cluster) {
    // Only this branch builds the path itself. Without answer_, the overload called below checks
    // and escapes the cluster.
    if (answer_) {
        const Result<std::string> id = segment(ClusterWhat, cluster);
        if (!id) return std::unexpected(id.error());
        return get<std::vector<api::Worker>>("/clusters/" + *id + "/workers");
    }
    return collect<api::Worker>([&](const auto& each) { return GetClusterWorkers(cluster, each); });
}

Status HalvoEndpoint::GetClusterWorkers(std::string_view cluster, const std::function<void(const api::Worker&)>& each,
                                        json::FieldSet<api::Worker> keep) {
    const Result<std::string> id = segment(ClusterWhat, cluster);
    if (!id) return std::unexpected(id.error());
    return makeRequest("GET", "/clusters/" + *id + "/workers", std::nullopt, rest::ListElements<api::Worker>{each, keep});
}

Status HalvoEndpoint::AddClusterWorkers(std::string_view cluster, std::int64_t count) {
    const Result<std::string> id = segment(ClusterWhat, cluster);
    if (!id) return std::unexpected(id.error());
    // A count of 3 sends {"action":"add","count":3}.
    return makeRequest("POST", "/clusters/" + *id + "/workers", jsonPayload(api::Command{"add", count}));
}

Status HalvoEndpoint::RemoveClusterWorker(std::string_view cluster, std::string_view workerID) {
    const Result<std::string> id = segment(ClusterWhat, cluster);
    if (!id) return std::unexpected(id.error());
    const Result<std::string> worker = segment("worker ID", workerID);
    if (!worker) return std::unexpected(worker.error());
    return makeRequest("DELETE", "/clusters/" + *id + "/workers/" + *worker, std::nullopt);
}

// Shares its path with RemoveClusterWorker; only the method and the body differ. A command with
// count 0 is sent without the count, as in {"action":"reload"}.
Status HalvoEndpoint::UpdateClusterWorker(std::string_view cluster, std::string_view workerID,
                                          const api::Command& command) {
    const Result<std::string> id = segment(ClusterWhat, cluster);
    if (!id) return std::unexpected(id.error());
    const Result<std::string> worker = segment("worker ID", workerID);
    if (!worker) return std::unexpected(worker.error());
    return makeRequest("PUT", "/clusters/" + *id + "/workers/" + *worker, jsonPayload(command));
}

Result<api::Worker> HalvoEndpoint::GetWorker(std::string_view workerID) {
    const Result<std::string> id = segment("worker ID", workerID);
    if (!id) return std::unexpected(id.error());
    return get<api::Worker>("/workers/" + *id);
}

Result<api::ServiceBindResponse> HalvoEndpoint::BindServiceToNamespace(std::string_view cluster,
                                                                       std::string_view namespaceID,
                                                                       std::string_view serviceInstanceGUID) {
    const Result<std::string> id = segment(ClusterWhat, cluster);
    if (!id) return std::unexpected(id.error());
    // The fields are filled by position: space, service instance, namespace, which is not the
    // parameter order. These values travel in the body, so they need no path escaping.
    const api::ServiceBindRequest request{SpaceID, std::string(serviceInstanceGUID), std::string(namespaceID)};
    api::ServiceBindResponse response;
    if (Status sent = makeRequest("POST", "/clusters/" + *id + "/services", jsonPayload(request), response); !sent) {
        return std::unexpected(sent.error());
    }
    return response;
}

// The string target accepts a JSON string or null; an object or an empty body makes the call fail.
Status HalvoEndpoint::RegisterWebhook(std::string_view cluster, const api::ClusterWebhook& webhook) {
    const Result<std::string> id = segment(ClusterWhat, cluster);
    if (!id) return std::unexpected(id.error());
    std::string answer;  // the service answers with a JSON string; not used
    return makeRequest("POST", "/clusters/" + *id + "/webhooks", jsonPayload(webhook), answer);
}

Result<std::vector<std::string>> HalvoEndpoint::GetDataCenters() {
    return get<std::vector<std::string>>("/datacenters");
}

Result<api::MachineTypes> HalvoEndpoint::GetDataCenterMachineTypes(std::string_view dataCenter) {
    const Result<std::string> id = segment("data center", dataCenter);
    if (!id) return std::unexpected(id.error());
    return get<api::MachineTypes>("/datacenters/" + *id + "/machine-types");
}

Result<std::vector<api::VLAN>> HalvoEndpoint::GetDataCenterVLANs(std::string_view dataCenter) {
    const Result<std::string> id = segment("data center", dataCenter);
    if (!id) return std::unexpected(id.error());
    return get<std::vector<api::VLAN>>("/datacenters/" + *id + "/vlans");
}

Result<std::vector<api::Subnet>> HalvoEndpoint::GetSubnets() { return get<std::vector<api::Subnet>>("/subnets"); }

// Sent without a body: the credentials travel as headers, taken from TavrixUsername and
// TavrixAPIKey, which must be set on the endpoint beforehand.
Status HalvoEndpoint::SetCredentials() { return makeRequest("POST", "/credentials", std::nullopt); }

Status HalvoEndpoint::UnsetCredentials() { return makeRequest("DELETE", "/credentials", std::nullopt); }

}  // namespace session
