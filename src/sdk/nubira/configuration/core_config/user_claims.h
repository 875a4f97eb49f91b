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
    return json::Fields(json::Field("user_name", &UserClaims::Username), json::Field("email", &UserClaims::Email),
                        json::Field("user_id", &UserClaims::UserGUID));
}

// Reads the claims of a stored token ("Bearer " and a JWT) without verifying
// it; all empty when the token cannot be read.
UserClaims DecodeUserClaims(const std::string& storedToken);

}  // namespace core_config
