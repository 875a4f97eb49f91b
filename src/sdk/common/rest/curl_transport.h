#pragma once

#include <atomic>

#include "sdk/common/rest/http_client.h"

namespace rest {

// The HttpClient on libcurl. Every exchange uses a fresh connection that is
// closed when the exchange ends; nothing is pooled. Server certificates are
// always verified. Redirects are followed like a browser would, except that
// a redirect to another origin drops the caller's credentials headers.
// Clients that take proxies from the environment still connect directly to
// loopback names and addresses.
class CurlClient : public HttpClient {
public:
    explicit CurlClient(ClientOptions options);

    Result<HttpResponse> Do(const HttpRequest& request, const BodyChooser& chooseBody = {}) override;
    void SetTimeout(std::chrono::milliseconds limit) override;

private:
    ClientOptions options_;
    std::atomic<std::chrono::milliseconds::rep> timeoutMs_;
};

}  // namespace rest
