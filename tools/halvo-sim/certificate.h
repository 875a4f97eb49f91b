#pragma once

#include <string>

namespace sim {

// A self-signed P-256 certificate in PEM form, valid for ten years. It stands
// in for a cluster's certificate authority in configuration archives, so
// that tools which parse certificates accept the files.
std::string selfSignedCertificatePEM(const std::string& commonName);

}  // namespace sim
