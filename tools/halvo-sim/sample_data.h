#pragma once

#include "state.h"

namespace sim {

// Data centers with machine types and VLANs, and the account's subnets.
void AddSampleInfrastructure(State& state);

// `clusters` clusters named "cluster-1", "cluster-2"... with `workers` workers each.
void AddSampleClusters(State& state, int clusters, int workers);

}  // namespace sim
