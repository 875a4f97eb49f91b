#include "sdk/nubira/authentication/iam_auth_repository.h"

#include <regex>

#include "plugin/resources/deployment.h"
#include "sdk/nubira/authentication/token_errors.h"
#include "sdk/nubira/authentication/token_request.h"

namespace authentication {

namespace {

constexpr std::string_view invalidTokenCode = "NBNIM0407E";

}  // namespace

std::string IAMTokenEndpoint(const std::string& apiEndpoint) {
    static const std::regex firstLabel(R"((^https?://)[^\.]+(\..+)+)");
    return std::regex_replace(apiEndpoint, firstLabel, "$1iam$2") + "/oidc/token";
}

IAMAuthRepository::IAMAuthRepository(core_config::ReadWriter& config, rest::Client client)
    : config_(config), client_(std::move(client)) {}

Status IAMAuthRepository::getToken(rest::Values grant) {
    rest::Request request = rest::NewRequest("POST", IAMTokenEndpoint(config_.APIEndpoint()));
    request.Set("Authorization",
                BasicAuthorization("nb", resources::DeploymentValue(resources::Deployment::IAMClientSecret)));
    request.Field("response_type", "cloud_iam,uaa").Field("uaa_client_id", "cf").Field("uaa_client_secret", "");
    for (auto& [name, values] : grant) {
        for (std::string& value : values) request.Field(name, std::move(value));
    }

    IAMTokenResponse tokens;
    IAMError refusal;
    const rest::DoResult result = client_.Do(request, tokens, refusal);
    if (auto refused = checkTokenAnswer(result, refusal.ErrorCode, refusal.Description, invalidTokenCode, tokens.AccessToken);
        !refused) {
        return refused;
    }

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
    return getToken({{"grant_type", {"password"}}, {"username", {username}}, {"password", {password}}});
}

Status IAMAuthRepository::AuthenticateSSO(const std::string& passcode) {
    return getToken({{"grant_type", {"password"}}, {"passcode", {passcode}}});
}

Result<std::string> IAMAuthRepository::RefreshToken() {
    if (auto ok = getToken({{"grant_type", {"refresh_token"}}, {"refresh_token", {config_.IAMRefreshToken()}}}); !ok) {
        return std::unexpected(ok.error());
    }
    return config_.IAMToken();
}

Result<std::string> IAMAuthRepository::RefreshTokenWithUpdatedAccounts(const std::string& accountID,
                                                                       const std::string& imsAccountID) {
    auto ok = getToken({{"grant_type", {"refresh_token"}},
                        {"refresh_token", {config_.IAMRefreshToken()}},
                        {"bss_account", {accountID}},
                        {"ims_account", {imsAccountID}}});
    if (!ok) return std::unexpected(ok.error());
    return config_.IAMToken();
}

}  // namespace authentication
