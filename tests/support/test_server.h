#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testsupport {

// One request as the test server received it.
struct RecordedRequest {
    std::string Method;
    std::string Path;   // without the query
    std::string Query;  // the raw query text, without "?"
    std::vector<std::pair<std::string, std::string>> Headers;  // in arrival order
    std::string Body;

    // First value of a header (name matched without regard to case), or "".
    std::string Header(std::string_view name) const;
    bool HasHeader(std::string_view name) const;
    std::vector<std::string> HeaderValues(std::string_view name) const;
    // First value of a query parameter (decoded), or "".
    std::string Param(const std::string& name) const;
    // First value of a field of a URL-encoded form body (decoded), or "".
    std::string FormField(const std::string& name) const;
};

// What the test server answers.
struct Reply {
    int Status = 200;
    std::string Body;
    std::string ContentType = "application/json";
    std::vector<std::pair<std::string, std::string>> Headers;
    // Waits this long before answering (cut short when the server stops).
    std::chrono::milliseconds Delay{0};
};

// Whether a route that no request reached fails the test.
enum class Use { AtLeastOnce, Optional };

// An HTTP server inside the test process, on a free loopback port. Routes
// are set per test; every request is recorded, routed or not (unrouted ones
// get 404). The server stops when the object goes; a route marked
// Use::AtLeastOnce that was never used then fails the test.
class TestServer {
public:
    using Handler = std::function<Reply(const RecordedRequest&)>;

    TestServer();
    // Serves HTTPS with this certificate and key (PEM files); see
    // TestAuthority.
    TestServer(const std::string& certFile, const std::string& keyFile);
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    int Port() const;
    // "http://127.0.0.1:PORT" ("https://localhost:PORT" when serving HTTPS)
    std::string URL() const;

    // Answers requests with this method whose path matches the regular
    // expression path as a whole. The first matching route wins.
    void Route(std::string method, std::string path, Handler handler, Use use = Use::AtLeastOnce);
    void Route(std::string method, std::string path, Reply reply, Use use = Use::AtLeastOnce);

    std::vector<RecordedRequest> Requests() const;
    std::size_t RequestCount() const;
    // The last request received; fails the test when there was none.
    RecordedRequest LastRequest() const;

private:
    void start();

    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace testsupport
