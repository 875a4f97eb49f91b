#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "sdk/common/error.h"
#include "sdk/common/json/record.h"

namespace api {

// The registered claims of a token. Absent claims are zero or empty.
struct StandardClaims {
    std::string Audience;
    std::int64_t ExpiresAt = 0;
    std::string TokenID;
    std::int64_t IssuedAt = 0;
    std::string Issuer;
    std::int64_t NotBefore = 0;
    std::string Subject;
};

constexpr auto JSONFields(const StandardClaims*) {
    return json::Fields(json::Field("aud", &StandardClaims::Audience), json::Field("exp", &StandardClaims::ExpiresAt),
                        json::Field("jti", &StandardClaims::TokenID), json::Field("iat", &StandardClaims::IssuedAt),
                        json::Field("iss", &StandardClaims::Issuer), json::Field("nbf", &StandardClaims::NotBefore),
                        json::Field("sub", &StandardClaims::Subject));
}

struct UAAAccount {
    std::string IMS;
    std::string BSS;
};

constexpr auto JSONFields(const UAAAccount*) {
    return json::Fields(json::Field("ims", &UAAAccount::IMS), json::Field("bss", &UAAAccount::BSS));
}

// The claims of a UAA token; only the standard ones take part in the
// validity check.
struct UAAClaims : StandardClaims {
    std::string UserID;
    std::string ID;
    std::string Email;
    UAAAccount Account;
};

constexpr auto JSONFields(const UAAClaims*) {
    using C = UAAClaims;
    return json::Fields(json::Field("user_id", &C::UserID), json::Field("id", &C::ID),
                        json::Field("email", &C::Email), json::Field("account", &C::Account),
                        json::Field<C, std::string>("aud", &C::Audience),
                        json::Field<C, std::int64_t>("exp", &C::ExpiresAt),
                        json::Field<C, std::string>("jti", &C::TokenID),
                        json::Field<C, std::int64_t>("iat", &C::IssuedAt),
                        json::Field<C, std::string>("iss", &C::Issuer),
                        json::Field<C, std::int64_t>("nbf", &C::NotBefore),
                        json::Field<C, std::string>("sub", &C::Subject));
}

// The token without its leading "Bearer " or "bearer " type.
std::string_view WithoutTokenType(std::string_view token);

// Decodes a token's claims without checking its signature (the client holds
// no key). A leading "Bearer " or "bearer " is removed first.
Result<StandardClaims> parseJWTToken(std::string_view token);
// The same decoding into the UAA claims.
Result<UAAClaims> ParseAndVerifySignature(std::string_view token);

// Whether the token has expired at `now` (seconds since the Unix epoch): its
// expiry lies before now. A token expiring in the current second is still
// valid, and an issue or start time in the future (clock skew between this
// machine and the token service) does not count, as kubectl sees it.
bool Expired(const StandardClaims& claims, std::int64_t now);

}  // namespace api
