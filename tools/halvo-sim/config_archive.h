#pragma once

#include <expected>
#include <string>

#include "state.h"

namespace sim {

// The zip the service hands out for a cluster: a directory "kubeConfig-<id>/"
// holding "kube-config-<dc>-<cluster>.yml" and the certificate authority
// "ca-<dc>-<cluster>.pem" that the configuration refers to.
std::expected<std::string, std::string> buildConfigArchive(const Cluster& cluster, const std::string& caPEM,
                                                           const std::string& userName);

}  // namespace sim
