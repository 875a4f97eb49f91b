#include "sdk/common/platform/certificates.h"

namespace platform {

const char* defaultCertificateDirectory() { return "/etc/ssl/certs"; }

}  // namespace platform
