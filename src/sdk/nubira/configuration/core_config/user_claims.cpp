#include "sdk/nubira/configuration/core_config/user_claims.h"

#include "sdk/nubira/configuration/core_config/token_payload.h"

namespace core_config {

UserClaims DecodeUserClaims(const std::string& storedToken) {
    const auto payload = TokenPayload(storedToken);
    if (!payload) return {};
    UserClaims claims;
    if (!json::Decode(*payload, claims)) return {};
    return claims;
}

}  // namespace core_config
