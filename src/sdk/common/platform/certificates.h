#pragma once

namespace platform {

// The folder of trusted certificates that TLS uses when SSL_CERT_FILE and
// SSL_CERT_DIR name none, or null where the system's own certificate store
// serves (Windows).
const char* DefaultCertificateDirectory();

}  // namespace platform
