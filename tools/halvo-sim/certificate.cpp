/*
 * Makes P-256 keys and X.509 certificates with OpenSSL: a self-signed authority when the object is
 * constructed, and loopback server certificates signed by it on request. Both kinds go through
 * newCertificate, where a null issuer selects the authority's extensions and the certificate's own
 * key for signing. A key, extension, signature or PEM text that cannot be made surfaces as a
 * std::runtime_error.
 */
#include "certificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>

#include "random.h"

namespace sim {

namespace {

// Leap days are not counted: 10 * 365 * 86400 is 315360000 seconds, which also fits a 32-bit long.
constexpr long TenYears = 10L * 365 * 24 * 3600;

std::shared_ptr<EVP_PKEY> newKey() {
    std::shared_ptr<EVP_PKEY> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    if (!key) throw std::runtime_error("cannot create a key");
    return key;
}

void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    // OpenSSL derives the two key identifiers from the certificates in this context, so the
    // subject's public key must be set before any extension is added.
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    std::unique_ptr<X509_EXTENSION, decltype(&X509_EXTENSION_free)> extension(
        X509V3_EXT_conf_nid(nullptr, &context, nid, value), X509_EXTENSION_free);
    // X509_add_ext stores a copy at the end of the list (-1), so the extension made here is still
    // ours to free.
    if (!extension || !X509_add_ext(cert, extension.get(), -1)) throw std::runtime_error("cannot make a certificate");
}

// A certificate for `key` named `commonName`, signed by `issuer` (itself when null).
std::shared_ptr<X509> newCertificate(const std::string& commonName, EVP_PKEY* key, const TLSIdentity* issuer) {
    std::shared_ptr<X509> cert(X509_new(), X509_free);
    if (!cert) throw std::runtime_error("cannot make a certificate");
    // The version field counts from zero: 2 means X.509 v3, the version that may carry extensions.
    X509_set_version(cert.get(), 2);
    // Distinct serial numbers: clients keep track of certificates by issuer and serial.
    ASN1_INTEGER_set_uint64(X509_get_serialNumber(cert.get()), 1 + RandomNumber(UINT64_MAX - 1));
    // Issued an hour back, so that a client whose clock is a little behind accepts it.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), TenYears);
    X509_set_pubkey(cert.get(), key);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(cert.get()), "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    X509* signer = issuer ? issuer->certificate.get() : cert.get();
    // A self-signed certificate copies its own subject here, so the subject has to be filled in
    // first.
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    if (issuer) {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature");
        addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        addExtension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        // With "always" this fails if the issuer has no subject key identifier. The authority has
        // one, because the call after this branch adds it to both kinds.
        addExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
    } else {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    EVP_PKEY* signingKey = issuer ? issuer->key.get() : key;
    // Signing comes last because the signature covers the fields and extensions set above; a later
    // change would invalidate it.
    if (X509_sign(cert.get(), signingKey, EVP_sha256()) == 0) throw std::runtime_error("cannot sign a certificate");
    return cert;
}

std::string pemOf(X509* cert) {
    std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), BIO_free);
    if (!out || !PEM_write_bio_X509(out.get(), cert)) throw std::runtime_error("cannot write a certificate");
    char* data = nullptr;
    // The data still belongs to the BIO, so the text is copied out before the BIO is freed on
    // return.
    long length = BIO_get_mem_data(out.get(), &data);
    return std::string(data, static_cast<size_t>(length));
}

}  // namespace

CertificateAuthority::CertificateAuthority(const std::string& commonName) {
    self_.key = newKey();
    self_.certificate = newCertificate(commonName, self_.key.get(), nullptr);
    pem_ = pemOf(self_.certificate.get());
}

TLSIdentity CertificateAuthority::IssueLoopbackServerCertificate() const {
    TLSIdentity server;
    server.key = newKey();
    server.certificate = newCertificate("127.0.0.1", server.key.get(), &self_);
    return server;
}

}  // namespace sim
