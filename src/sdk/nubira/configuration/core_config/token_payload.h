#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace core_config {

// The decoded payload of a stored access token ("Bearer " and a JWT): the
// second dot-separated segment of the second space-separated word, decoded
// as base64url with or without padding. Nothing when any step fails. The
// signature is not checked.
std::optional<std::string> TokenPayload(std::string_view storedToken);

}  // namespace core_config
