#pragma once

#include <string>
#include <vector>

#include "incoming.h"
#include "operations.h"
#include "reply.h"
#include "state.h"
#include "token_service.h"

namespace sim {

// The service's REST API below "/<version>": checks the caller's tokens and
// sends each request to its operation. `caPEM` is the clusters' certificate
// authority, which their configuration archives hold.
class HalvoAPI {
public:
    HalvoAPI(Store& store, const TokenService& tokens, std::string scheme, std::string caPEM);

    // `path` is the request's segments after the version.
    Reply Handle(const Incoming& request, const std::vector<std::string>& path);

private:
    using Operation = Reply (*)(const Call&);
    struct Route {
        const char* method;
        std::vector<std::string> pattern;  // "*" matches one segment
        Operation operation;
    };

    std::optional<Reply> checkTokens(const Incoming& request, Claims* caller) const;
    Reply publicConfig(const Incoming& request) const;

    Store& store_;
    const TokenService& tokens_;
    std::string scheme_;
    std::string caPEM_;
    std::vector<Route> routes_;
};

}  // namespace sim
