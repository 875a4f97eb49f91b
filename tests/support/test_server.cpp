/*
 * Wraps an httplib server whose catch-all handlers lead into one function, State::Serve, which
 * records the request, looks up a route and sends the reply. Matching is done here and not by
 * httplib, so routes can be added while the server runs and requests without a route are recorded
 * too. Requests are handled on the library's threads while the test reads from its own, so one
 * mutex guards the routes, the records and the stop flag. The destructor stops the server first
 * and then checks which routes went unused.
 */
#include "support/test_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <regex>
#include <thread>

#include "sdk/common/rest/query.h"

namespace testsupport {

namespace {

bool equalFold(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal takes the length from a alone and would read
    // past a shorter b. The casts matter since tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A missing name and an empty value both give "", so callers cannot tell them apart.
std::string firstValue(const rest::Values& values, const std::string& name) {
    const auto it = values.find(name);
    return it == values.end() || it->second.empty() ? std::string() : it->second.front();
}

}  // namespace

std::string RecordedRequest::Header(std::string_view name) const {
    for (const auto& [key, value] : Headers) {
        if (equalFold(key, name)) return value;
    }
    return {};
}

// Tells an empty header from an absent one, which Header cannot.
bool RecordedRequest::HasHeader(std::string_view name) const {
    return std::any_of(Headers.begin(), Headers.end(), [&](const auto& h) { return equalFold(h.first, name); });
}

std::vector<std::string> RecordedRequest::HeaderValues(std::string_view name) const {
    std::vector<std::string> values;
    for (const auto& [key, value] : Headers) {
        if (equalFold(key, name)) values.push_back(value);
    }
    return values;
}

std::string RecordedRequest::Param(const std::string& name) const { return firstValue(rest::ParseQuery(Query), name); }

// Form bodies share the query syntax, so the same parser serves; the content type is not checked.
std::string RecordedRequest::FormField(const std::string& name) const {
    return firstValue(rest::ParseQuery(Body), name);
}

struct RouteEntry {
    std::string method;
    std::regex path;
    // The expression's source text, kept because a std::regex cannot give it back for the failure
    // message.
    std::string pattern;
    TestServer::Handler handler;
    Use use;
    bool used = false;
};

struct TestServer::State {
    // Must stay declared before server: members are initialized in this order, and the reference
    // is bound to what owned points at. It may hold the HTTPS server through its base class.
    std::unique_ptr<httplib::Server> owned;
    httplib::Server& server;
    bool tls = false;
    std::thread thread;
    int port = 0;

    mutable std::mutex mutex;
    std::condition_variable stopping;
    bool stopped = false;
    std::vector<RouteEntry> routes;
    std::vector<RecordedRequest> requests;

    explicit State(std::unique_ptr<httplib::Server> s) : owned(std::move(s)), server(*owned) {}

    void Serve(const httplib::Request& req, httplib::Response& res, std::string body) {
        RecordedRequest record;
        record.Method = req.method;
        const std::size_t question = req.target.find('?');
        // For "/v1/items?limit=2" the path is "/v1/items" and the query "limit=2". Without a
        // question mark, substr up to npos takes the whole target and the query stays empty.
        record.Path = req.target.substr(0, question);
        if (question != std::string::npos) record.Query = req.target.substr(question + 1);
        for (const auto& [name, value] : req.headers) {
            // The server adds these for its own bookkeeping.
            if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") continue;
            record.Headers.emplace_back(name, value);
        }
        record.Body = std::move(body);

        // A copy, so that the handler can run after the lock is released. It may then call the
        // server's own methods, such as Requests, without a deadlock, and a route added meanwhile
        // cannot move it away.
        TestServer::Handler handler;
        {
            std::lock_guard lock(mutex);
            // Recorded before the handler runs, so a request already counts while its answer is
            // still being made.
            requests.push_back(record);
            for (RouteEntry& route : routes) {
                // regex_match needs the whole path: "/v1/items" does not match "/v1/items/7". The
                // search ends at the first match, so a later route that also fits is not marked
                // used.
                if (route.method == record.Method && std::regex_match(record.Path, route.path)) {
                    route.used = true;
                    handler = route.handler;
                    break;
                }
            }
        }
        Reply reply;
        if (handler) {
            reply = handler(record);
        } else {
            reply.Status = 404;
            reply.ContentType = "text/plain";
            reply.Body = "no route for " + record.Method + " " + record.Path;
        }
        if (reply.Delay.count() > 0) {
            std::unique_lock lock(mutex);
            // The wait releases the mutex, so other requests go on meanwhile. The condition also
            // covers a stop that came before the wait began.
            stopping.wait_for(lock, reply.Delay, [&] { return stopped; });
        }
        res.status = reply.Status;
        for (const auto& [name, value] : reply.Headers) res.set_header(name, value);
        // An empty body is still set for statuses other than 204, so that the reply carries its
        // content type; a 204 without a body gets neither.
        if (!reply.Body.empty() || reply.Status != 204) res.set_content(reply.Body, reply.ContentType.c_str());
    }
};

TestServer::TestServer() : state_(std::make_unique<State>(std::make_unique<httplib::Server>())) { start(); }

TestServer::TestServer(const std::string& certFile, const std::string& keyFile)
    : state_(std::make_unique<State>(std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str()))) {
    state_->tls = true;
    if (!state_->server.is_valid()) ADD_FAILURE() << "test server: cannot use the certificate " << certFile;
    start();
}

void TestServer::start() {
    State& s = *state_;
    auto plain = [&s](const httplib::Request& req, httplib::Response& res) { s.Serve(req, res, req.body); };
    // With a content reader the library does not fill req.body; the body arrives in pieces and is
    // joined here. Returning true asks for the next piece.
    auto withBody = [&s](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
        std::string body;
        reader([&body](const char* data, std::size_t length) {
            body.append(data, length);
            return true;
        });
        s.Serve(req, res, std::move(body));
    };
    s.server.Get(".*", plain);
    s.server.Options(".*", plain);
    s.server.Post(".*", withBody);
    s.server.Put(".*", withBody);
    s.server.Patch(".*", withBody);
    s.server.Delete(".*", withBody);
    // Binding happens before the thread starts, so the port is known, and a failure reported, on
    // the test's own thread.
    s.port = s.server.bind_to_any_port("127.0.0.1");
    if (s.port <= 0) {
        ADD_FAILURE() << "test server: cannot bind a loopback port";
        return;
    }
    // The lambda may keep a reference because State lives on the heap and the destructor joins the
    // thread before State goes. The wait below lets the constructor return once the server is
    // running, so a stop cannot come before the loop has begun.
    s.thread = std::thread([&s] { s.server.listen_after_bind(); });
    while (!s.server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestServer::~TestServer() {
    State& s = *state_;
    {
        // Set under the mutex so that a delayed reply cannot miss it between checking the flag and
        // going to sleep. Without the wake-up, the join below would last as long as the longest
        // delay.
        std::lock_guard lock(s.mutex);
        s.stopped = true;
    }
    s.stopping.notify_all();
    s.server.stop();
    if (s.thread.joinable()) s.thread.join();
    // Read without the lock, since the server's threads have ended by now.
    for (const RouteEntry& route : s.routes) {
        if (route.use == Use::AtLeastOnce && !route.used) {
            ADD_FAILURE() << "test server: route " << route.method << " " << route.pattern << " was never used";
        }
    }
}

int TestServer::Port() const { return state_->port; }

std::string TestServer::URL() const {
    const std::string port = std::to_string(state_->port);
    // HTTPS needs the name because the certificate from TestAuthority lists localhost and no IP
    // address.
    return state_->tls ? "https://localhost:" + port : "http://127.0.0.1:" + port;
}

void TestServer::Route(std::string method, std::string path, Handler handler, Use use) {
    std::lock_guard lock(state_->mutex);
    // Compiled before path is moved into the entry below. A malformed expression throws here,
    // before a route is added.
    std::regex pattern(path);
    state_->routes.push_back(RouteEntry{std::move(method), std::move(pattern), std::move(path), std::move(handler), use});
}

void TestServer::Route(std::string method, std::string path, Reply reply, Use use) {
    Route(std::move(method), std::move(path), [reply](const RecordedRequest&) { return reply; }, use);
}

// Returns a copy made under the lock, so the test can go through it while further requests arrive.
std::vector<RecordedRequest> TestServer::Requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}

std::size_t TestServer::RequestCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->requests.size();
}

RecordedRequest TestServer::LastRequest() const {
    std::lock_guard lock(state_->mutex);
    if (state_->requests.empty()) {
        ADD_FAILURE() << "test server: no request received";
        return {};
    }
    return state_->requests.back();
}

}  // namespace testsupport
