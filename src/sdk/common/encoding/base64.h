#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace encoding {

// Standard alphabet with padding (RFC 4648 section 4).
std::string Base64Encode(std::string_view bytes);
// URL alphabet (RFC 4648 section 5), without padding.
std::string Base64URLEncode(std::string_view bytes);

// Decodes the standard alphabet; padding required. Nothing on bad input.
std::optional<std::string> Base64Decode(std::string_view text);
// Decodes the URL alphabet, with or without the trailing "=" characters.
std::optional<std::string> Base64URLDecode(std::string_view text);

}  // namespace encoding
