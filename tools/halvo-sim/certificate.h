#pragma once

#include <openssl/types.h>

#include <memory>
#include <string>

namespace sim {

// A certificate and its private key, as a TLS server presents them.
struct TLSIdentity {
    std::shared_ptr<X509> certificate;
    std::shared_ptr<EVP_PKEY> key;
};

// The clusters' certificate authority (P-256, valid for ten years). Its
// certificate goes into every configuration archive; the certificate it
// signs for the Kubernetes API stand-in is then trusted by whoever uses the
// downloaded configuration.
class CertificateAuthority {
public:
    explicit CertificateAuthority(const std::string& commonName);

    const std::string& Pem() const { return pem_; }

    // A server certificate for 127.0.0.1 and localhost.
    TLSIdentity IssueLoopbackServerCertificate() const;

private:
    TLSIdentity self_;
    std::string pem_;
};

}  // namespace sim
