#pragma once

#include <string>
#include <vector>

#include "faults.h"
#include "incoming.h"
#include "plugin_repository.h"
#include "reply.h"
#include "request_log.h"
#include "state.h"
#include "token_service.h"

namespace sim {

struct Controls {
    FaultTable& faults;
    RequestLog& log;
    PluginRepository& repository;
    TokenService& tokens;
    Store& store;
};

// The endpoints below "/_sim" that tests use to steer the server:
//   GET|DELETE /_sim/requests           the request log
//   GET|POST|DELETE /_sim/faults        fault overrides (DELETE also frees hanging requests)
//   POST /_sim/tokens                   {"lifetime": s, "issuedAtOffset": s} -> an IAM answer
//   PUT /_sim/plugin-versions           the repository's version list
//   PUT /_sim/provisioning              {"seconds": s} how long the service's work on records takes from now on
//   POST /_sim/clock                    {"advance": s} moves the clock of that work forward
//   PATCH /_sim/clusters/<name or ID>   set text fields of a cluster ("state", "createdDate"...)
//   PATCH /_sim/workers/<ID>            set text fields of a worker ("state", "status", "errorMessage"...)
// A patched record stays as patched: the work on it, if any, stops.
Reply HandleControl(const Incoming& request, const std::vector<std::string>& path, Controls& controls);

}  // namespace sim
