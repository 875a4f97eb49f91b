/*
 * Returns a fixed path without checking that the folder exists.
 */
#include "sdk/common/platform/certificates.h"

namespace platform {

const char* DefaultCertificateDirectory() { return "/etc/ssl/certs"; }

}  // namespace platform
