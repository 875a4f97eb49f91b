/*
 * Issues and checks HS256 tokens with one shared key. Sign joins the encoded header and payload
 * with a dot and appends the encoded MAC of that text; Verify computes the MAC over the same
 * stretch of the received token and reads the claims only once it agrees. A claim has to keep the
 * same name in both methods, or it comes back empty.
 */
#include "jwt.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "random.h"
#include "reply.h"
#include "sdk/common/encoding/base64.h"

namespace sim {

std::string JWTSigner::mac(std::string_view signingInput) const {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key_.data(), static_cast<int>(key_.size()),
         reinterpret_cast<const unsigned char*>(signingInput.data()), signingInput.size(), digest, &length);
    // The digest is raw bytes that may include zeros, so the length is passed explicitly.
    return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string JWTSigner::Sign(const Claims& claims) const {
    const Identity& id = claims.identity;
    Json header = {{"alg", "HS256"}, {"typ", "JWT"}};
    Json payload = {
        {"iss", claims.issuer},
        {"sub", id.userID},
        {"jti", RandomHex(16)},
        {"iat", claims.issuedAt},
        {"exp", claims.expiresAt},
        {"user_id", id.userID},
        {"user_name", id.userName},
        {"email", id.email},
        {"account", {{"bss", id.bss}, {"ims", id.ims}}},
    };
    std::string input = encoding::Base64URLEncode(DumpJson(header)) + "." + encoding::Base64URLEncode(DumpJson(payload));
    return input + "." + encoding::Base64URLEncode(mac(input));
}

std::expected<Claims, std::string> JWTSigner::Verify(std::string_view token, int64_t now) const {
    size_t first = token.find('.');
    size_t second = first == std::string_view::npos ? first : token.find('.', first + 1);
    // Exactly two dots are accepted: a.b fails here, and so does a.b.c.d.
    if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos)
        return std::unexpected("malformed token");
    auto signature = encoding::Base64URLDecode(token.substr(second + 1));
    std::string expected = mac(token.substr(0, second));
    // The sizes are compared first because CRYPTO_memcmp reads expected.size() bytes from both
    // sides; its running time does not depend on where they differ.
    if (!signature || signature->size() != expected.size() ||
        CRYPTO_memcmp(signature->data(), expected.data(), expected.size()) != 0)
        return std::unexpected("token signature is not valid");
    auto payloadText = encoding::Base64URLDecode(token.substr(first + 1, second - first - 1));
    // With exceptions off, a parse failure gives a discarded value, which is not an object, so bad
    // JSON and bad Base64 both end as malformed.
    Json payload = payloadText ? Json::parse(*payloadText, nullptr, false) : Json();
    if (!payload.is_object()) return std::unexpected("malformed token");
    Claims claims;
    auto text = [&](const Json& object, const char* key) {
        auto it = object.find(key);
        return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    // A missing or non-integer number reads as 0, so a token without exp counts as expired for any
    // positive now.
    auto number = [&](const char* key) {
        auto it = payload.find(key);
        return it != payload.end() && it->is_number_integer() ? it->get<int64_t>() : int64_t{0};
    };
    claims.issuer = text(payload, "iss");
    claims.issuedAt = number("iat");
    claims.expiresAt = number("exp");
    claims.identity.userID = text(payload, "user_id");
    claims.identity.userName = text(payload, "user_name");
    claims.identity.email = text(payload, "email");
    if (auto account = payload.find("account"); account != payload.end() && account->is_object()) {
        claims.identity.bss = text(*account, "bss");
        claims.identity.ims = text(*account, "ims");
    }
    if (claims.expiresAt < now) return std::unexpected("token is expired");
    return claims;
}

// The result is a view into the argument, so the caller's string has to outlive it.
std::string_view StripBearer(std::string_view value) {
    for (std::string_view prefix : {"Bearer ", "bearer "})
        if (value.starts_with(prefix)) return value.substr(prefix.size());
    return value;
}

}  // namespace sim
