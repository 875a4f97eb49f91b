/*
 * Trades a login or a stored refresh token for IAM and UAA tokens at the platform's IAM service.
 * The public methods differ in the grant they build; getToken adds IAM's own fields, posts the
 * form, checks the answer and writes four tokens to the configuration. A refresh reads its refresh
 * token from that configuration before the exchange and the new IAM token from it afterwards.
 */
#include "sdk/nubira/authentication/iam_auth_repository.h"

#include <regex>

#include "sdk/nubira/authentication/token_errors.h"
#include "sdk/nubira/authentication/token_request.h"
#include "sdk/nubira/configuration/deployment.h"

namespace authentication {

namespace {

constexpr std::string_view InvalidTokenCode = "NBNIM0407E";

}  // namespace

std::string IAMTokenEndpoint(const std::string& apiEndpoint) {
    static const std::regex firstLabel(R"((^https?://)[^\.]+(\..+)+)");
    return std::regex_replace(apiEndpoint, firstLabel, "$1iam$2") + "/oidc/token";
}

IAMAuthRepository::IAMAuthRepository(core_config::ReadWriter& config, rest::Client client)
    : config_(config), client_(std::move(client)) {}

Status IAMAuthRepository::getToken(rest::Values grant) {
    // IAM hands out the UAA tokens of the Cloud Foundry client in the same answer.
    static const rest::Values iamFields{
        {"response_type", {"cloud_iam,uaa"}}, {"uaa_client_id", {"cf"}}, {"uaa_client_secret", {""}}};
    const rest::Request request =
        NewTokenRequest(IAMTokenEndpoint(config_.APIEndpoint()), "nb",
                        configuration::DeploymentValue(configuration::Deployment::IAMClientSecret), iamFields, std::move(grant));

    IAMTokenResponse tokens;
    IAMError refusal;
    const rest::DoResult result = client_.Do(request, tokens, refusal);
    // A false status carries the error. Returning before the first setter leaves the stored tokens
    // as they were.
    if (auto refused = CheckTokenAnswer(result, refusal.ErrorCode, refusal.Description, InvalidTokenCode, tokens.AccessToken);
        !refused) {
        return refused;
    }

    // The one token_type of the answer prefixes both tokens: Bearer and new-iam are stored as
    // "Bearer new-iam".
    config_.SetIAMToken(tokens.TokenType + " " + tokens.AccessToken);
    config_.SetIAMRefreshToken(tokens.RefreshToken);
    config_.SetUAAToken(tokens.TokenType + " " + tokens.UAAAccessToken);
    config_.SetUAARefreshToken(tokens.UAARefreshToken);
    return {};
}

Status IAMAuthRepository::AuthenticateAPIKey(const std::string& apiKey) {
    return getToken({{"grant_type", {"urn:korvane:params:oauth:grant-type:apikey"}}, {"apikey", {apiKey}}});
}

Status IAMAuthRepository::AuthenticatePassword(const std::string& username, const std::string& password) {
    return getToken(PasswordGrant(username, password));
}

Status IAMAuthRepository::AuthenticateSSO(const std::string& passcode) {
    return getToken(PasscodeGrant(passcode));
}

Result<std::string> IAMAuthRepository::RefreshToken() {
    if (auto ok = getToken(RefreshGrant(config_.IAMRefreshToken())); !ok) {
        return std::unexpected(ok.error());
    }
    return config_.IAMToken();
}

Result<std::string> IAMAuthRepository::RefreshTokenWithUpdatedAccounts(const std::string& accountID,
                                                                       const std::string& imsAccountID) {
    rest::Values grant = RefreshGrant(config_.IAMRefreshToken());
    // The account fields travel with an ordinary refresh grant, so getToken stores the answer as
    // for RefreshToken.
    grant["bss_account"] = {accountID};
    grant["ims_account"] = {imsAccountID};
    auto ok = getToken(std::move(grant));
    if (!ok) return std::unexpected(ok.error());
    return config_.IAMToken();
}

}  // namespace authentication
