#pragma once

#include <string>

#include "sdk/common/error.h"
#include "sdk/common/json/record.h"
#include "sdk/common/rest/client.h"
#include "sdk/common/rest/query.h"
#include "sdk/nubira/configuration/core_config/read_writer.h"

namespace authentication {

struct IAMTokenResponse {
    std::string AccessToken;
    std::string RefreshToken;
    std::string UAAAccessToken;
    std::string UAARefreshToken;
    std::string TokenType;
};
constexpr auto JSONFields(const IAMTokenResponse*) {
    return json::Fields(json::Field("access_token", &IAMTokenResponse::AccessToken),
                        json::Field("refresh_token", &IAMTokenResponse::RefreshToken),
                        json::Field("uaa_token", &IAMTokenResponse::UAAAccessToken),
                        json::Field("uaa_refresh_token", &IAMTokenResponse::UAARefreshToken),
                        json::Field("token_type", &IAMTokenResponse::TokenType));
}

struct IAMError {
    std::string ErrorCode;
    std::string Description;
};
constexpr auto JSONFields(const IAMError*) {
    return json::Fields(json::Field("errorCode", &IAMError::ErrorCode),
                        json::Field("errorDetails", &IAMError::Description));
}

// The IAM token endpoint for a platform API endpoint: the first host label
// replaced by "iam", then "/oidc/token".
std::string IAMTokenEndpoint(const std::string& apiEndpoint);

// Obtains IAM (and with them UAA) tokens from the platform's identity service
// and stores them in the host configuration. Nothing is stored when the
// service fails or refuses.
class IAMAuthRepository {
public:
    IAMAuthRepository(core_config::ReadWriter& config, rest::Client client);

    Status AuthenticateAPIKey(const std::string& apiKey);
    Status AuthenticatePassword(const std::string& username, const std::string& password);
    Status AuthenticateSSO(const std::string& passcode);
    // The new IAM token as now stored.
    Result<std::string> RefreshToken();
    Result<std::string> RefreshTokenWithUpdatedAccounts(const std::string& accountID, const std::string& imsAccountID);

private:
    Status getToken(rest::Values grant);

    core_config::ReadWriter& config_;
    rest::Client client_;
};

}  // namespace authentication
