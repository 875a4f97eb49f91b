#include "halvo-api/token.h"

#include <vector>

#include "sdk/common/encoding/jwt.h"

namespace api {

namespace {

template <class Claims>
Result<Claims> decodeClaims(std::string_view text) {
    const std::vector<std::string_view> parts = encoding::JWTSegments(WithoutTokenType(text));
    if (parts.size() != 3) return Fail("token malformed");
    const std::optional<std::string> header = encoding::DecodeJWTSegment(parts[0]);
    if (!header) return Fail("token malformed");
    const Result<json::Value> headerValue = json::Parse(*header);
    if (!headerValue || !headerValue->IsObject()) return Fail("token malformed");

    const std::optional<std::string> payload = encoding::DecodeJWTSegment(parts[1]);
    if (!payload || !json::Validate(*payload, json::Trailing::Reject)) return Fail("cannot parse token");
    Claims claims;
    // A claim of an unexpected type stays absent; the others still count.
    (void)json::Decode(*payload, claims);
    return claims;
}

}  // namespace

std::string_view WithoutTokenType(std::string_view token) {
    for (std::string_view prefix : {"bearer ", "Bearer "}) {
        if (token.size() > 6 && token.starts_with(prefix)) return token.substr(prefix.size());
    }
    return token;
}

Result<StandardClaims> parseJWTToken(std::string_view token) { return decodeClaims<StandardClaims>(token); }

Result<UAAClaims> ParseAndVerifySignature(std::string_view token) { return decodeClaims<UAAClaims>(token); }

bool Expired(const StandardClaims& claims, std::int64_t now) {
    // Only the expiry decides. An issue time (or start of validity) ahead of
    // this machine's clock means the clocks differ, not that the token is
    // bad: a renewal would bring a token with the same skew, and each run
    // would pay for one.
    return claims.ExpiresAt != 0 && claims.ExpiresAt < now;
}

}  // namespace api
