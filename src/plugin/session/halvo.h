#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "halvo-api/cluster.h"
#include "halvo-api/infrastructure.h"
#include "halvo-api/service_binding.h"
#include "halvo-api/webhook.h"
#include "halvo-api/worker.h"
#include "sdk/common/error.h"
#include "sdk/common/rest/client.h"
#include "sdk/common/rest/request.h"
#include "sdk/common/runtime.h"
#include "plugin/session/login.h"
#include "sdk/plugin/plugin_context.h"

namespace session {

// A JSON request body, and the same body as the trace shows it, with the
// record's secret fields masked.
struct Payload {
    std::string body;
    std::string traced;
};

// The service session of one command: the run's login, the identities the
// host has stored, and the service's base URL. Every call to the service
// goes through makeRequest, which renews expired tokens first.
class HalvoEndpoint {
public:
    // Requests go through runtime's clients; the tokens and their headers
    // come from login.
    HalvoEndpoint(Runtime runtime, Login& login) : runtime_(std::move(runtime)), login_(&login) {}

    std::string BaseURL;
    std::string AccountID;
    std::string OrgID;
    std::string SpaceID;
    std::string TavrixUsername;
    std::string TavrixAPIKey;
    // When set, every request ends by this time at the latest, and none is
    // sent once it has passed: a wait gives each poll only the time it has
    // left.
    std::optional<std::chrono::system_clock::time_point> Deadline;

    // A request to BaseURL + path with the session's headers and the JSON
    // text as its body.
    rest::Request newRequest(std::string method, std::string_view path,
                             const std::optional<std::string>& payload = std::nullopt);

    // Renews expired tokens, sends the request and turns every failure into
    // one error whose text is shown to the user; a service error comes back
    // with kind Service and its api::ErrorResponse (api::ServiceErrorOf). A
    // successful body is decoded into result, and not read when result is
    // absent. A request that only reads is sent again after a failure that
    // may pass (retry.h), after a short pause through the runtime's sleeper
    // and never past Deadline; the error is the last attempt's.
    Status makeRequest(std::string method, std::string_view path, const std::optional<Payload>& payload,
                       const rest::Target& result = {});

    Result<std::vector<api::Cluster>> GetAllClusters();
    // The same list handed over cluster by cluster while it arrives, for
    // callers that keep only part of each: fields outside keep may come
    // empty. After an error the clusters already handed over are to be
    // dropped.
    Status GetAllClusters(const std::function<void(const api::Cluster&)>& each, json::FieldSet<api::Cluster> keep = {});
    Result<api::Cluster> GetCluster(std::string_view clusterNameOrID);
    Status CreateCluster(const api::ClusterConfig& config);
    Status RemoveCluster(std::string_view clusterNameOrID);
    Status AddClusterSubnet(std::string_view clusterID, std::string_view subnetID);
    Result<std::vector<api::Worker>> GetClusterWorkers(std::string_view clusterNameOrID);
    // The same, worker by worker, as GetAllClusters hands over clusters.
    Status GetClusterWorkers(std::string_view clusterNameOrID, const std::function<void(const api::Worker&)>& each,
                             json::FieldSet<api::Worker> keep = {});
    Status AddClusterWorkers(std::string_view clusterNameOrID, std::int64_t count);
    Status RemoveClusterWorker(std::string_view clusterNameOrID, std::string_view workerID);
    Status UpdateClusterWorker(std::string_view clusterNameOrID, std::string_view workerID,
                               const api::Command& command);
    Result<api::Worker> GetWorker(std::string_view workerID);
    Result<api::ServiceBindResponse> BindServiceToNamespace(std::string_view clusterNameOrID,
                                                            std::string_view namespaceID,
                                                            std::string_view serviceInstanceGUID);
    Status RegisterWebhook(std::string_view cluster, const api::ClusterWebhook& webhook);
    Result<std::vector<std::string>> GetDataCenters();
    Result<api::MachineTypes> GetDataCenterMachineTypes(std::string_view dataCenter);
    Result<std::vector<api::VLAN>> GetDataCenterVLANs(std::string_view dataCenter);
    Result<std::vector<api::Subnet>> GetSubnets();
    Status SetCredentials();
    Status UnsetCredentials();

    // Downloads the cluster's configuration archive below baseDir, unpacks it
    // into baseDir/<cluster> and returns the path of its YAML file.
    Result<std::string> StoreKubeConfig(std::string_view clusterNameOrID, const std::string& baseDir);
    // One GET of BaseURL + path into a new local file, after renewing expired
    // tokens as makeRequest does; on failure no file is left.
    Status DownloadBinary(const std::string& path, const std::string& file);

    // The answer to the read operation that read() calls (one of the Get
    // operations above), as the service sent it: written again with two-space
    // indentation, members in their order, unknown ones included; a list
    // answer of null reads as []. It fails exactly when the operation does,
    // with the same error, and then nothing is written; otherwise it is
    // handed to write in blocks once the whole answer has been checked. The
    // operation's own result is left empty.
    template <class Read>
    Status Answer(Read read, const std::function<void(std::string_view)>& write) {
        answer_ = &write;
        auto outcome = read();
        answer_ = nullptr;
        if (!outcome) return std::unexpected(outcome.error());
        return {};
    }

private:
    // What the service's side of one attempt was.
    struct Reply {
        bool arrived = false;  // an answer's head
        std::optional<std::chrono::milliseconds> retryAfter;  // the pause it asks for before another
    };
    // One attempt of makeRequest.
    Status sendOnce(const std::string& method, std::string_view path, const std::optional<Payload>& payload,
                    const rest::Target& result, Reply& reply);

    // GET of path decoded into a T, or into the answer text while Answer runs.
    template <class T>
    Result<T> get(std::string_view path);

    Runtime runtime_;
    Login* login_;  // the run's, never null
    const std::function<void(std::string_view)>* answer_ = nullptr;
};

// The session of the current command, over the run's login, with the
// context's account, organisation and space and the configured base URL.
// The Tavrix user name and API key are sent only when not empty.
HalvoEndpoint GetHalvoEndpoint(pluginsdk::PluginContext& context, const Runtime& runtime, Login& login,
                               std::string tavrixUsername = {}, std::string tavrixAPIKey = {});

}  // namespace session
