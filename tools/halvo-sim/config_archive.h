#pragma once

#include <expected>
#include <string>
#include <vector>

#include "state.h"

namespace sim {

// One entry of a zip: a name ending in "/" is a directory. The name is
// stored as given, so a test can hand out archives no service should.
struct ArchiveEntry {
    std::string name;
    std::string content;
    unsigned mode = 0644;  // Unix permission bits
};

std::expected<std::string, std::string> BuildArchive(const std::vector<ArchiveEntry>& entries);

// The zip the service hands out for a cluster: a directory "kubeConfig-<id>/"
// holding "kube-config-<dc>-<cluster>.yml" and the certificate authority
// "ca-<dc>-<cluster>.pem" that the configuration refers to. The clusters'
// API servers take the user's IAM access token, so `token` (the caller's,
// without its type) is the configuration's credential.
std::expected<std::string, std::string> BuildConfigArchive(const Cluster& cluster, const std::string& caPEM,
                                                           const std::string& userName, const std::string& token);

}  // namespace sim
