#pragma once

// What the IAM and UAA repositories share: Basic credentials and the rule
// for answers that carry no token.

#include <string>
#include <string_view>

namespace authentication {

// "Basic " and the base64 of "client:secret".
std::string BasicAuthorization(std::string_view client, std::string_view secret);

// The text given when a successful answer carries no access token; nothing is
// stored then, so the user's current tokens survive a faulty service.
inline constexpr std::string_view NoAccessTokenMessage = "the token service answered without an access token";

}  // namespace authentication
