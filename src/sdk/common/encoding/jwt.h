#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace encoding {

// The one reading of a JSON Web Token's text, for the service's claims and
// for the host's stored tokens alike. The signature is never checked: the
// client holds no key.

// The token's dot-separated segments (header, payload, signature), as many
// as there are.
std::vector<std::string_view> JWTSegments(std::string_view jwt);

// A segment decoded from base64url, with or without its trailing "=".
// Nothing when it is not base64url.
std::optional<std::string> DecodeJWTSegment(std::string_view segment);

// The payload of a token as the host stores it ("Bearer " and the JWT): the
// second segment of the second space-separated word. Nothing when the text
// has no second word, the word fewer than three segments, or the payload is
// not base64url.
std::optional<std::string> StoredTokenPayload(std::string_view storedToken);

}  // namespace encoding
