/*
 * Extracts the payload of a stored token, then decodes its JSON into claims.
 */
#include "sdk/nubira/configuration/core_config/user_claims.h"

#include "sdk/common/encoding/jwt.h"

namespace core_config {

UserClaims DecodeUserClaims(const std::string& storedToken) {
    const auto payload = encoding::StoredTokenPayload(storedToken);
    if (!payload) return {};
    UserClaims claims;
    // Decoding may fail halfway, so the partly filled record is dropped.
    if (!json::Decode(*payload, claims)) return {};
    return claims;
}

}  // namespace core_config
