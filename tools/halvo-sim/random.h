#pragma once

#include <cstdint>
#include <string>

namespace sim {

// Identifiers and opaque tokens. Not for secrets that must resist guessing:
// the signing key comes from secureRandomBytes.
std::string RandomHex(size_t length);
uint64_t RandomNumber(uint64_t below);

std::string SecureRandomBytes(size_t count);

}  // namespace sim
