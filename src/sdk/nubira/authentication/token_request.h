#pragma once

// What the IAM and UAA repositories share: Basic credentials and the rule
// for answers that carry no token.

#include <string>
#include <string_view>

#include "sdk/common/error.h"
#include "sdk/common/rest/client.h"

namespace authentication {

// "Basic " and the base64 of "client:secret".
std::string BasicAuthorization(std::string_view client, std::string_view secret);

// The text given when a successful answer carries no access token; nothing is
// stored then, so the user's current tokens survive a faulty service.
inline constexpr std::string_view NoAccessTokenMessage = "the token service answered without an access token";

// The outcome of one token request: the transport's error, a refusal (an
// error code, invalidTokenCode giving InvalidTokenError, or any error
// status), or an answer without an access token. Success means the tokens
// may be stored.
Status checkTokenAnswer(const rest::DoResult& result, const std::string& errorCode, const std::string& description,
                        std::string_view invalidTokenCode, const std::string& accessToken);

}  // namespace authentication
