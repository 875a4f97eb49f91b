#pragma once

#include <string>

#include "incoming.h"
#include "reply.h"
#include "token_service.h"

namespace sim {

// The API server of every cluster, as far as kubectl needs one to find its
// way and list namespaces. Like the service's clusters, it takes the user's
// IAM access token as its bearer token.
class KubeAPI {
public:
    // `address` ("127.0.0.1:PORT") is where discovery tells clients to come
    // back to; `version` ("1.29.4") the Kubernetes version it reports.
    KubeAPI(const TokenService& tokens, std::string address, const std::string& version);

    Reply Handle(const Incoming& request) const;

private:
    bool authorized(const Incoming& request) const;

    const TokenService& tokens_;
    std::string address_;
    Json version_;
    Json namespaces_;
};

}  // namespace sim
