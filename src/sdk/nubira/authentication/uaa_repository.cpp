/*
 * Obtains UAA tokens by password, passcode or refresh grant and keeps them in the configuration.
 * The public methods build the grant and hand it to getToken, which posts it to the configured
 * authentication endpoint and stores the access and refresh token once the answer has passed the
 * check. IAM tokens are not touched.
 */
#include "sdk/nubira/authentication/uaa_repository.h"

#include "sdk/nubira/authentication/token_errors.h"
#include "sdk/nubira/authentication/token_request.h"

namespace authentication {

namespace {

// Matched against the answer's "error" field; another code, such as invalid_grant, is reported as
// a server error.
constexpr std::string_view InvalidTokenCode = "invalid-token";

}  // namespace

UAARepository::UAARepository(core_config::ReadWriter& config, rest::Client client)
    : config_(config), client_(std::move(client)) {}

Status UAARepository::getToken(rest::Values grant) {
    static const rest::Values uaaFields{{"scope", {""}}};
    const rest::Request request =
        NewTokenRequest(config_.AuthenticationEndpoint() + "/oauth/token", "cf", "", uaaFields, std::move(grant));

    UAATokenResponse tokens;
    UAAError refusal;
    const rest::DoResult result = client_.Do(request, tokens, refusal);
    if (auto refused = CheckTokenAnswer(result, refusal.ErrorCode, refusal.Description, InvalidTokenCode, tokens.AccessToken);
        !refused) {
        return refused;
    }

    config_.SetUAAToken(tokens.TokenType + " " + tokens.AccessToken);
    config_.SetUAARefreshToken(tokens.RefreshToken);
    return {};
}

// An API key is sent as the password of the fixed user name apikey.
Status UAARepository::AuthenticateAPIKey(const std::string& apiKey) { return AuthenticatePassword("apikey", apiKey); }

Status UAARepository::AuthenticatePassword(const std::string& username, const std::string& password) {
    return getToken(PasswordGrant(username, password));
}

Status UAARepository::AuthenticateSSO(const std::string& passcode) {
    return getToken(PasscodeGrant(passcode));
}

Result<std::string> UAARepository::RefreshToken() {
    // The old refresh token is copied into the grant before getToken replaces it in the
    // configuration.
    if (auto ok = getToken(RefreshGrant(config_.UAARefreshToken())); !ok) {
        return std::unexpected(ok.error());
    }
    return config_.UAAToken();
}

}  // namespace authentication
