#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "certificate.h"
#include "control.h"
#include "halvo_api.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace sim {

struct ServerSettings {
    std::string apiVersion = "v1";
    std::string certFile, keyFile;       // both set: HTTPS
    std::optional<TLSIdentity> identity;  // or HTTPS with a certificate made at start
    bool logRequests = false;
    size_t threads = 32;
};

// What a listener answers to a request that no fault took.
using Router = std::function<Reply(const Incoming&)>;

// A loopback HTTP(S) listener: logs each request, applies faults, and hands
// the request to its router. The main one serves the service API, the token
// endpoints and the plug-in repository, and the control endpoints below
// "/_sim"; a further one (the Kubernetes API stand-in) shares its log and
// faults and has no control endpoints of its own.
class SimServer {
public:
    SimServer(ServerSettings settings, HalvoAPI& api, Controls controls);
    SimServer(ServerSettings settings, Router router, Controls controls);
    ~SimServer();

    // Binds 127.0.0.1 on the port (0: any free one) and returns the port.
    std::expected<int, std::string> Bind(int port);
    void Run();
    void Stop();
    std::string Scheme() const;

private:
    void serve(const httplib::Request& req, httplib::Response& res);
    Reply route(HalvoAPI& api, const Incoming& request);

    ServerSettings settings_;
    Router router_;
    bool servesControls_;
    Controls controls_;
    std::unique_ptr<httplib::Server> server_;
};

}  // namespace sim
