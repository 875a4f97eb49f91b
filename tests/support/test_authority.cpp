/*
 * Builds a small chain of trust with OpenSSL, new for each object: a self-signed authority, then a
 * server certificate signed with the authority's key. The constructor makes both in memory and
 * writes them as PEM files, with the authority stored twice, as a single file and in a directory
 * for lookup by hash. Failures are reported to the running test instead of thrown, so the object
 * exists even when some files do not. The destructor removes the directory with all that is in it.
 */
#include "support/test_authority.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace testsupport {

namespace {

// One deleter for the OpenSSL objects and files used here; unique_ptr does not call it for null,
// so failed creations need no special case.
struct Free {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
    void operator()(X509* c) const { X509_free(c); }
    void operator()(X509_EXTENSION* e) const { X509_EXTENSION_free(e); }
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using Key = std::unique_ptr<EVP_PKEY, Free>;
using Cert = std::unique_ptr<X509, Free>;

// The value is text in the syntax of OpenSSL's configuration files. The context supplies the
// certificates that values such as "hash" are computed from. X509_add_ext stores a copy, so ext is
// still freed here; -1 appends it.
void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    std::unique_ptr<X509_EXTENSION, Free> ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
    if (!ext || !X509_add_ext(cert, ext.get(), -1)) ADD_FAILURE() << "test authority: extension " << value;
}

// A null issuer makes a self-signed authority, for which the caller passes the certificate's own
// key as issuerKey; otherwise the result is a server certificate.
Cert makeCertificate(const char* commonName, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey, long serial) {
    Cert cert(X509_new());
    // Versions count from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // Valid from one hour ago, which tolerates clocks that differ a little, until one day from
    // now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
    X509_set_pubkey(cert.get(), key);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(cert.get()), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    // For a self-signed certificate the issuer name is read from the certificate itself, so the
    // subject must be set by now.
    X509* signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    if (!issuer) {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(cert.get(), signer, NID_subject_alt_name, "DNS:localhost,DNS:api.localhost,DNS:iam.localhost");
        addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    }
    // "hash" derives the identifier from the certificate's public key, which therefore has to be
    // set earlier.
    addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    // Signing comes last because the signature covers all the fields and extensions above.
    if (!X509_sign(cert.get(), issuerKey, EVP_sha256())) ADD_FAILURE() << "test authority: signing failed";
    return cert;
}

void writeCertificate(const std::string& path, X509* cert) {
    std::unique_ptr<std::FILE, Free> file(std::fopen(path.c_str(), "w"));
    if (!file || !PEM_write_X509(file.get(), cert)) ADD_FAILURE() << "test authority: cannot write " << path;
}

}  // namespace

TestAuthority::TestAuthority() {
    // mkdtemp replaces the X characters in place, so it needs a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "pelorin-tls-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        ADD_FAILURE() << "test authority: no temporary directory";
        return;
    }
    Directory = pattern;
    CAFile = Directory + "/ca.pem";
    HashedDir = Directory + "/hashed";
    CertFile = Directory + "/server.pem";
    KeyFile = Directory + "/server.key";

    Key caKey(EVP_EC_gen("P-256"));
    Key serverKey(EVP_EC_gen("P-256"));
    if (!caKey || !serverKey) {
        ADD_FAILURE() << "test authority: key generation failed";
        return;
    }
    const Cert ca = makeCertificate("Pelorin Test Authority", caKey.get(), nullptr, caKey.get(), 1);
    const Cert server = makeCertificate("localhost", serverKey.get(), ca.get(), caKey.get(), 2);
    writeCertificate(CAFile, ca.get());
    writeCertificate(CertFile, server.get());
    std::filesystem::create_directory(HashedDir);
    char hashed[32];
    // OpenSSL looks up an authority in a directory by this name: the subject hash as eight hex
    // digits, then a counter for equal hashes. A hash of 0x1a2b gives "/00001a2b.0".
    std::snprintf(hashed, sizeof hashed, "/%08lx.0", X509_subject_name_hash(ca.get()));
    writeCertificate(HashedDir + hashed, ca.get());
    std::unique_ptr<std::FILE, Free> keyFile(std::fopen(KeyFile.c_str(), "w"));
    // No cipher and no passphrase are given, so the key is written unencrypted and a server can
    // load it without a prompt.
    if (!keyFile || !PEM_write_PrivateKey(keyFile.get(), serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr)) {
        ADD_FAILURE() << "test authority: cannot write the key";
    }
}

TestAuthority::~TestAuthority() {
    std::error_code ec;
    // Directory is still empty when mkdtemp failed, and then there is nothing to remove. The error
    // code form keeps a failed removal from throwing out of the destructor.
    if (!Directory.empty()) std::filesystem::remove_all(Directory, ec);
}

}  // namespace testsupport
