/*
 * Takes HTTP or HTTPS requests on loopback, converts each to an Incoming and writes back a Reply.
 * Control requests are answered at once; others are logged, matched against the faults, and passed
 * to the router unless a fault supplies the answer or cuts the connection. Bind must succeed
 * before Run, which blocks until Stop. Handlers run on a pool of threads, so the log, the faults
 * and whatever the router reaches are shared between them.
 */
#include "server.h"

#include <httplib.h>

#include <iostream>
#include <thread>

#include "connection.h"

namespace sim {

namespace {

constexpr std::chrono::seconds LongestHang{600};

Incoming toIncoming(const httplib::Request& req) {
    Incoming in;
    in.method = req.method;
    in.segments = SplitTarget(req.target, &in.query);
    // Without a '?' the result is npos and substr takes the whole target, so "/v1/clusters?x=1"
    // and "/v1/clusters" give the same path.
    size_t mark = req.target.find('?');
    in.path = PercentDecode(std::string_view(req.target).substr(0, mark), false);
    // The library files the connection's addresses among the headers; they were never sent.
    static const HeaderMap connectionInfo = {{"LOCAL_ADDR", ""}, {"LOCAL_PORT", ""}, {"REMOTE_ADDR", ""}, {"REMOTE_PORT", ""}};
    for (const auto& [name, value] : req.headers)
        if (!connectionInfo.contains(name)) in.headers[name] = value;
    in.body = req.body;
    in.host = in.Header("Host");
    return in;
}

void write(const Reply& reply, httplib::Response& res) {
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers) res.set_header(name, value);
    // With neither body nor type, as from EmptyReply, no content is set and so no Content-Type
    // goes out.
    if (!reply.body.empty() || !reply.contentType.empty()) res.set_content(reply.body, reply.contentType);
}

// Declares the whole body but sends only its first half before failing, so
// the connection closes in the middle of the body.
void writeHalf(const Reply& reply, httplib::Response& res) {
    // The library calls the provider after this function has returned and the Reply is gone, so
    // the lambda shares ownership of a copy.
    auto body = std::make_shared<std::string>(reply.body);
    // At least one byte is declared, since a length of zero would make an empty body a complete
    // answer.
    size_t declared = std::max<size_t>(body->size(), 1);
    size_t half = body->size() / 2;
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers) res.set_header(name, value);
    res.set_content_provider(declared, reply.contentType.empty() ? "text/plain" : reply.contentType,
                             [body, half](size_t offset, size_t, httplib::DataSink& sink) {
                                 // For a 10-byte body the first call sends 5 bytes and the next,
                                 // at offset 5, fails. With 0 or 1 bytes the first call fails
                                 // already.
                                 if (offset >= half) return false;
                                 sink.write(body->data() + offset, half - offset);
                                 return true;
                             });
}

Reply notFoundHere(const Incoming& request) {
    return ServiceError(404, "E0305", "There is no such resource: " + request.path, "NotFound");
}

}  // namespace

SimServer::SimServer(ServerSettings settings, HalvoAPI& api, Controls controls)
    : SimServer(std::move(settings), Router(), controls) {
    // Replaces the empty router given to the other constructor. The lambda holds a reference, so
    // the API object must outlive this server.
    router_ = [this, &api](const Incoming& request) { return route(api, request); };
    servesControls_ = true;
}

SimServer::SimServer(ServerSettings settings, Router router, Controls controls)
    : settings_(std::move(settings)), router_(std::move(router)), servesControls_(false), controls_(controls) {
    // An identity wins over file names. The server gets raw pointers into settings_, which is
    // declared before server_ and therefore destroyed after it.
    if (settings_.identity)
        server_ = std::make_unique<httplib::SSLServer>(settings_.identity->certificate.get(), settings_.identity->key.get());
    else if (!settings_.certFile.empty())
        server_ = std::make_unique<httplib::SSLServer>(settings_.certFile.c_str(), settings_.keyFile.c_str());
    else
        server_ = std::make_unique<httplib::Server>();
    // An answer goes out in several writes; with Nagle's algorithm the later
    // ones wait for the client's delayed acknowledgement (40 ms over TLS).
    server_->set_tcp_nodelay(true);
    size_t threads = settings_.threads;
    // The library takes ownership of the pool and deletes it when listening ends.
    server_->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); };
    // The library would wait for a body that a request without Content-Length
    // never sends and then refuse it; such a request has an empty body.
    auto withBody = [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
        httplib::Request full = req;
        if (req.has_header("Content-Length") || req.has_header("Transfer-Encoding"))
            reader([&](const char* data, size_t length) { return full.body.append(data, length), true; });
        serve(full, res);
    };
    // Unlike ".*", this also matches line breaks, which a decoded path can contain.
    const std::string everything = R"([\s\S]*)";
    server_->Get(everything, handler);
    server_->Post(everything, withBody);
    server_->Put(everything, withBody);
    server_->Patch(everything, withBody);
    server_->Delete(everything, withBody);
    server_->Options(everything, handler);
}

// Defined here because the header only forward-declares httplib::Server, and unique_ptr needs the
// full type to delete it.
SimServer::~SimServer() = default;

std::string SimServer::Scheme() const { return settings_.certFile.empty() && !settings_.identity ? "http" : "https"; }

std::expected<int, std::string> SimServer::Bind(int port) {
    // The constructor cannot return an error, so a certificate that failed to load is reported
    // here.
    if (!server_->is_valid()) return std::unexpected("cannot load the certificate or key");
    int bound = port == 0 ? server_->bind_to_any_port("127.0.0.1") : (server_->bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound < 0) return std::unexpected("cannot listen on 127.0.0.1:" + std::to_string(port));
    return bound;
}

void SimServer::Run() { server_->listen_after_bind(); }

void SimServer::Stop() {
    // Comes first because a handler still held in Hang keeps its pool thread busy, and Run returns
    // only when those threads have finished.
    controls_.faults.Shutdown();
    server_->stop();
}

Reply SimServer::route(HalvoAPI& api, const Incoming& request) {
    const auto& s = request.segments;
    // The version is stripped, so "/v1/clusters" reaches the API as just {"clusters"}.
    if (!s.empty() && s[0] == settings_.apiVersion) return api.Handle(request, {s.begin() + 1, s.end()});
    if (request.method == "POST" && s == std::vector<std::string>{"oidc", "token"}) return controls_.tokens.IAM(request);
    if (request.method == "POST" && s == std::vector<std::string>{"oauth", "token"}) return controls_.tokens.UAA(request);
    if (request.method == "GET" && s == std::vector<std::string>{"nb", "list", "pelorin-service"})
        return controls_.repository.VersionList();
    return notFoundHere(request);
}

void SimServer::serve(const httplib::Request& req, httplib::Response& res) {
    Incoming request = toIncoming(req);
    // Checked before logging and faults, so that a test's own control calls neither show up in the
    // log nor meet a fault. Without control endpoints, "_sim" is a path like any other.
    if (servesControls_ && !request.segments.empty() && request.segments[0] == "_sim") {
        write(HandleControl(request, {request.segments.begin() + 1, request.segments.end()}, controls_), res);
        return;
    }
    controls_.log.Add(request);
    std::optional<Fault> fault = controls_.faults.Take(request.method, request.path);
    if (settings_.logRequests)
        std::cerr << "halvo-sim: " + request.method + " " + req.target + (fault ? " (fault)" : "") + "\n";
    // The delay applies to every kind of fault and runs before the router, so no state lock is
    // held while sleeping.
    if (fault && fault->delaySeconds > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(fault->delaySeconds));
    // The router is not called for these two, so the request changes no state. The status is set
    // only because the library still completes its response after the connection is shut down.
    if (fault && (fault->kind == FaultKind::Close || fault->kind == FaultKind::Hang)) {
        if (fault->kind == FaultKind::Hang) controls_.faults.Hang(LongestHang);
        ShutDownConnection(req.local_port, req.remote_port);
        res.status = 500;
        return;
    }
    // An overriding fault also keeps the router from running. With CloseMidBody and no override
    // the router has run, so a change has taken effect although the client gets a broken answer.
    Reply reply = fault && fault->OverridesAnswer() ? fault->OverridingReply() : router_(request);
    if (fault && !fault->OverridesAnswer()) reply.headers.insert(reply.headers.end(), fault->headers.begin(), fault->headers.end());
    if (fault && fault->kind == FaultKind::CloseMidBody)
        writeHalf(reply, res);
    else
        write(reply, res);
}

}  // namespace sim
