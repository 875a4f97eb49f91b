#pragma once

// An HTTP client that answers from stubs, in process: each stub answers one
// request of its method and path (the URL's path, without the query), in
// the order the stubs were added. Requests are recorded. A request without a
// stub, and a stub left unused when the client goes away, fail the test.

#include <deque>
#include <optional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sdk/common/rest/http_client.h"

namespace testsupport {

struct FakeReply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;  // besides Content-Type
};

class FakeHttpClient : public rest::HttpClient {
public:
    ~FakeHttpClient() override;

    // Adds a stub; several for the same request answer in turn.
    FakeHttpClient& Stub(const std::string& method, const std::string& path, FakeReply reply);
    // A transport failure of that kind for the next such request.
    FakeHttpClient& Fail(const std::string& method, const std::string& path, Error error);

    // A request without a stub then fails as a dropped connection would,
    // without failing the test.
    void FailUnstubbedRequests() { failUnstubbed_ = true; }

    const std::vector<rest::HttpRequest>& Requests() const { return requests_; }

    // The factory of the command's runtime: every request comes here.
    rest::ClientFactory Factory();

    Result<rest::HttpResponse> Do(const rest::HttpRequest& request, const rest::BodyChooser& chooseBody) override;
    void SetTimeout(std::chrono::milliseconds) override {}

private:
    struct Answer {
        std::optional<FakeReply> reply;
        Error error;
    };
    std::map<std::pair<std::string, std::string>, std::deque<Answer>> stubs_;
    std::vector<rest::HttpRequest> requests_;
    bool failUnstubbed_ = false;
};

// The path of a URL: what follows the authority, up to the query.
std::string PathOf(const std::string& url);

}  // namespace testsupport
