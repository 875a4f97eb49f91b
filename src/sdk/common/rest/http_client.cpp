/*
 * Builds the two client configurations and the factories over them, with every new client made by
 * NewClient as a CurlClient. DefaultClient shares one object across the process, while the New
 * functions make a fresh one per call.
 */
#include "sdk/common/rest/http_client.h"

#include "sdk/common/rest/curl_transport.h"

namespace rest {

ClientOptions DefaultClientOptions() { return ClientOptions{}; }

ClientOptions PerRequestClientOptions() {
    ClientOptions options;
    options.proxyFromEnvironment = false;
    options.responseHeaderTimeout = std::chrono::seconds(10);
    return options;
}

std::shared_ptr<HttpClient> NewClient(const ClientOptions& options) { return std::make_shared<CurlClient>(options); }

std::shared_ptr<HttpClient> DefaultClient() {
    // Built on the first call; C++ runs this initialisation once even when threads race to it.
    static const std::shared_ptr<HttpClient> client = NewClient(DefaultClientOptions());
    return client;
}

std::shared_ptr<HttpClient> NewDefaultClient() { return NewClient(DefaultClientOptions()); }

std::shared_ptr<HttpClient> NewPerRequestClient() { return NewClient(PerRequestClientOptions()); }

std::shared_ptr<HttpClient> SystemClientFor(Purpose purpose) {
    return purpose == Purpose::ServiceRequest ? NewPerRequestClient() : DefaultClient();
}

}  // namespace rest
