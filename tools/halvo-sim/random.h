#pragma once

#include <cstdint>
#include <string>

namespace sim {

// Identifiers and opaque tokens. Not for secrets that must resist guessing:
// the signing key comes from secureRandomBytes.
std::string randomHex(size_t length);
uint64_t randomNumber(uint64_t below);

std::string secureRandomBytes(size_t count);

}  // namespace sim
