#pragma once

// What the IAM and UAA repositories share: the form they post, with Basic
// credentials, and the rule for answers that carry no token.

#include <string>
#include <string_view>

#include "sdk/common/error.h"
#include "sdk/common/rest/client.h"

namespace authentication {

// "Basic " and the base64 of "client:secret".
std::string BasicAuthorization(std::string_view client, std::string_view secret);

// The form fields of each grant a user can give.
rest::Values PasswordGrant(std::string username, std::string password);
rest::Values PasscodeGrant(std::string passcode);
rest::Values RefreshGrant(std::string refreshToken);

// A POST to a token endpoint: the client's Basic credentials, the fields
// its service always wants, and the grant's fields.
rest::Request NewTokenRequest(std::string url, std::string_view client, std::string_view secret,
                              const rest::Values& serviceFields, rest::Values grant);

// The text given when a successful answer carries no access token; nothing is
// stored then, so the user's current tokens survive a faulty service.
inline constexpr std::string_view NoAccessTokenMessage = "the token service answered without an access token";

// The outcome of one token request: the transport's error, a refusal (an
// error code, InvalidTokenCode giving InvalidTokenError, or any error
// status), or an answer without an access token. Success means the tokens
// may be stored.
Status CheckTokenAnswer(const rest::DoResult& result, const std::string& errorCode, const std::string& description,
                        std::string_view invalidTokenCode, const std::string& accessToken);

}  // namespace authentication
