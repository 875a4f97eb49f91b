#pragma once

#include <expected>
#include <memory>
#include <string>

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
    std::string certFile, keyFile;  // both set: HTTPS
    bool logRequests = false;
    size_t threads = 32;
};

// The loopback HTTP(S) server: logs each request, applies faults, and hands
// the request to the service API, the token endpoints, the plug-in
// repository or the control endpoints.
class SimServer {
public:
    SimServer(ServerSettings settings, HalvoAPI& api, Controls controls);
    ~SimServer();

    // Binds 127.0.0.1 on the port (0: any free one) and returns the port.
    std::expected<int, std::string> bind(int port);
    void run();
    void stop();
    std::string scheme() const;

private:
    void serve(const httplib::Request& req, httplib::Response& res);
    Reply route(const Incoming& request);

    ServerSettings settings_;
    HalvoAPI& api_;
    Controls controls_;
    std::unique_ptr<httplib::Server> server_;
};

}  // namespace sim
