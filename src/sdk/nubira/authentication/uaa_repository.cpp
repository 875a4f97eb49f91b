#include "sdk/nubira/authentication/uaa_repository.h"

#include "sdk/nubira/authentication/token_errors.h"
#include "sdk/nubira/authentication/token_request.h"

namespace authentication {

namespace {

constexpr std::string_view invalidTokenCode = "invalid-token";

}  // namespace

UAARepository::UAARepository(core_config::ReadWriter& config, rest::Client client)
    : config_(config), client_(std::move(client)) {}

Status UAARepository::getToken(rest::Values grant) {
    rest::Request request = rest::NewRequest("POST", config_.AuthenticationEndpoint() + "/oauth/token");
    request.Set("Authorization", BasicAuthorization("cf", ""));
    request.Field("scope", "");
    for (auto& [name, values] : grant) {
        for (std::string& value : values) request.Field(name, std::move(value));
    }

    UAATokenResponse tokens;
    UAAError refusal;
    const rest::DoResult result = client_.Do(request, tokens, refusal);
    if (auto refused = checkTokenAnswer(result, refusal.ErrorCode, refusal.Description, invalidTokenCode, tokens.AccessToken);
        !refused) {
        return refused;
    }

    config_.SetUAAToken(tokens.TokenType + " " + tokens.AccessToken);
    config_.SetUAARefreshToken(tokens.RefreshToken);
    return {};
}

Status UAARepository::AuthenticateAPIKey(const std::string& apiKey) { return AuthenticatePassword("apikey", apiKey); }

Status UAARepository::AuthenticatePassword(const std::string& username, const std::string& password) {
    return getToken({{"grant_type", {"password"}}, {"username", {username}}, {"password", {password}}});
}

Status UAARepository::AuthenticateSSO(const std::string& passcode) {
    return getToken({{"grant_type", {"password"}}, {"passcode", {passcode}}});
}

Result<std::string> UAARepository::RefreshToken() {
    if (auto ok = getToken({{"grant_type", {"refresh_token"}}, {"refresh_token", {config_.UAARefreshToken()}}}); !ok) {
        return std::unexpected(ok.error());
    }
    return config_.UAAToken();
}

}  // namespace authentication
