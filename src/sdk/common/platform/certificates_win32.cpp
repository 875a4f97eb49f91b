#include "sdk/common/platform/certificates.h"

namespace platform {

const char* defaultCertificateDirectory() { return nullptr; }

}  // namespace platform
