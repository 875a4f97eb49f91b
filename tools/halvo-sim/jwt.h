#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace sim {

struct Identity {
    std::string userName;
    std::string email;
    std::string userID;
    std::string bss;  // account
    std::string ims;  // infrastructure account
};

struct Claims {
    Identity identity;
    std::string issuer;
    int64_t issuedAt = 0;
    int64_t expiresAt = 0;
};

// HS256 JSON web tokens signed with this server's key.
class JWTSigner {
public:
    explicit JWTSigner(std::string key) : key_(std::move(key)) {}

    std::string Sign(const Claims& claims) const;

    // The token without its "Bearer " prefix. Fails with a reason when the
    // token is malformed, not signed by this server, or expired at `now`
    // (a token whose expiry is the current second is still valid).
    std::expected<Claims, std::string> Verify(std::string_view token, int64_t now) const;

private:
    std::string mac(std::string_view signingInput) const;
    std::string key_;
};

// "Bearer xyz" or "bearer xyz" -> "xyz"; anything else unchanged.
std::string_view StripBearer(std::string_view value);

}  // namespace sim
