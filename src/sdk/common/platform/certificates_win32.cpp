/*
 * Returns null on every call, so callers must test for it.
 */
#include "sdk/common/platform/certificates.h"

namespace platform {

const char* DefaultCertificateDirectory() { return nullptr; }

}  // namespace platform
