#pragma once

#include <string>

namespace testsupport {

// A certificate authority made for one test and a server certificate it
// signed for "localhost", "api.localhost" and "iam.localhost" (no IP
// address), written to a temporary directory that goes with the object.
struct TestAuthority {
    TestAuthority();
    ~TestAuthority();
    TestAuthority(const TestAuthority&) = delete;
    TestAuthority& operator=(const TestAuthority&) = delete;

    std::string Directory;
    std::string CAFile;     // the authority's certificate (PEM)
    std::string HashedDir;  // a directory holding it under its subject hash
    std::string CertFile;   // the server certificate (PEM)
    std::string KeyFile;    // the server's private key (PEM)
};

}  // namespace testsupport
