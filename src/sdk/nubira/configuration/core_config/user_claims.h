#pragma once

#include <string>

#include "sdk/common/json/record.h"

namespace core_config {

// The user claims of a UAA access token.
struct UserClaims {
    std::string Username;
    std::string Email;
    std::string UserGUID;
};
constexpr auto JSONFields(const UserClaims*) {
    return json::fields(json::field("user_name", &UserClaims::Username), json::field("email", &UserClaims::Email),
                        json::field("user_id", &UserClaims::UserGUID));
}

// Reads the claims of a stored token ("Bearer " and a JWT) without verifying
// it; all empty when the token cannot be read.
UserClaims decodeUserClaims(const std::string& storedToken);

}  // namespace core_config
