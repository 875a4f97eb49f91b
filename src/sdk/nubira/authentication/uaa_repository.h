#pragma once

#include <string>

#include "sdk/common/error.h"
#include "sdk/common/json/record.h"
#include "sdk/common/rest/client.h"
#include "sdk/common/rest/query.h"
#include "sdk/nubira/configuration/core_config/read_writer.h"

namespace authentication {

struct UAATokenResponse {
    std::string AccessToken;
    std::string TokenType;
    std::string RefreshToken;
};
constexpr auto JSONFields(const UAATokenResponse*) {
    return json::Fields(json::Field("access_token", &UAATokenResponse::AccessToken),
                        json::Field("token_type", &UAATokenResponse::TokenType),
                        json::Field("refresh_token", &UAATokenResponse::RefreshToken));
}

struct UAAError {
    std::string ErrorCode;
    std::string Description;
};
constexpr auto JSONFields(const UAAError*) {
    return json::Fields(json::Field("error", &UAAError::ErrorCode),
                        json::Field("error_description", &UAAError::Description));
}

// Obtains UAA tokens from the Cloud Foundry UAA and stores them in the host
// configuration. Nothing is stored when the service fails or refuses.
class UAARepository {
public:
    UAARepository(core_config::ReadWriter& config, rest::Client client);

    Status AuthenticateAPIKey(const std::string& apiKey);
    Status AuthenticatePassword(const std::string& username, const std::string& password);
    Status AuthenticateSSO(const std::string& passcode);
    // The new UAA token as now stored.
    Result<std::string> RefreshToken();

private:
    Status getToken(rest::Values grant);

    core_config::ReadWriter& config_;
    rest::Client client_;
};

}  // namespace authentication
