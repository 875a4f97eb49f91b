#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "incoming.h"
#include "jwt.h"
#include "reply.h"

namespace sim {

struct TokenSettings {
    std::string clientSecret = "nb";        // IAM client "nb"
    int64_t lifetime = 3600;                // access tokens, seconds
    int64_t refreshLifetime = 30 * 86400;   // refresh tokens, seconds
    bool singleUseRefresh = false;          // a refresh token is good for one renewal
    std::set<std::string> apiKeys;          // empty: any non-empty key is accepted
    std::map<std::string, std::string> users;  // name -> password; empty: any non-empty pair
    Identity identity;                      // who an API key or passcode logs in as
};

// The IAM ("/oidc/token") and UAA ("/oauth/token") token endpoints, and the
// check of the tokens they issued.
class TokenService {
public:
    explicit TokenService(TokenSettings settings);

    Reply IAM(const Incoming& request);
    Reply UAA(const Incoming& request);

    // An Authorization or X-Auth-Uaa-Token value, with or without its type prefix.
    std::expected<Claims, std::string> Check(std::string_view headerValue) const;

    // A full IAM answer for the default identity, with any lifetime (negative
    // for tokens that are already expired) and issue time offset.
    Json Issue(int64_t lifetime, int64_t issuedAtOffset);

private:
    enum class Kind { Iam, Uaa };
    struct Grant {
        Identity identity;
        Kind kind;
        int64_t expiresAt;
    };

    std::expected<Identity, std::string> identityFor(const std::map<std::string, std::string>& form) const;
    std::string accessToken(const Identity& identity, const std::string& issuer, int64_t lifetime, int64_t iatOffset);
    std::string refreshToken(const Identity& identity, Kind kind);
    std::expected<Identity, std::string> redeem(const std::string& token, Kind kind);
    Json iamAnswer(const Identity& identity, int64_t lifetime, int64_t iatOffset);
    bool basicAuthIs(const Incoming& request, const std::string& user, const std::string& secret) const;

    TokenSettings settings_;
    JWTSigner signer_;
    std::mutex mutex_;
    std::unordered_map<std::string, Grant> refreshTokens_;
};

int64_t NowSeconds();

}  // namespace sim
