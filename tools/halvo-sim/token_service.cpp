/*
 * Issues and checks the simulator's tokens. Both endpoints verify the client credentials, find an
 * identity according to the grant type, then sign access tokens and record new refresh tokens.
 * Access tokens carry their claims and are checked by signature, while refresh tokens are random
 * strings that have meaning only through the mutex-guarded table here. The signing key is made
 * afresh for each service object and the table lives in memory, so tokens do not carry over to
 * another run.
 */
#include "token_service.h"

#include <ctime>

#include "random.h"
#include "sdk/common/encoding/base64.h"

namespace sim {

namespace {

constexpr const char* IAMIssuer = "halvo-sim/iam";
constexpr const char* UAAIssuer = "halvo-sim/uaa";
constexpr const char* APIKeyGrant = "urn:korvane:params:oauth:grant-type:apikey";

Reply iamError(int status, const std::string& code, const std::string& details) {
    return JSONReply(status, Json{{"errorCode", code}, {"errorDetails", details}});
}

Reply uaaError(int status, const std::string& code, const std::string& description) {
    return JSONReply(status, Json{{"error", code}, {"error_description", description}});
}

// A missing field and an empty one look the same to callers, which therefore test only for empty.
std::string field(const std::map<std::string, std::string>& form, const std::string& key) {
    auto it = form.find(key);
    return it == form.end() ? std::string() : it->second;
}

}  // namespace

int64_t NowSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

TokenService::TokenService(TokenSettings settings)
    : settings_(std::move(settings)), signer_(SecureRandomBytes(32)) {}

bool TokenService::basicAuthIs(const Incoming& request, const std::string& user, const std::string& secret) const {
    std::string header = request.Header("Authorization");
    if (!header.starts_with("Basic ")) return false;
    auto decoded = encoding::Base64Decode(header.substr(6));
    // Compares the whole pair without splitting it at the colon; for client "cf" with its empty
    // secret the expected text is "cf:". Text that fails to decode counts as no match.
    return decoded && *decoded == user + ":" + secret;
}

std::string TokenService::accessToken(const Identity& identity, const std::string& issuer, int64_t lifetime,
                                      int64_t iatOffset) {
    int64_t now = NowSeconds();
    // The offset shifts only the issue time, while expiry counts from now: lifetime -60 with
    // offset -120 gives a token issued two minutes ago that expired one minute ago.
    return signer_.Sign(Claims{identity, issuer, now + iatOffset, now + lifetime});
}

std::string TokenService::refreshToken(const Identity& identity, Kind kind) {
    std::string token = encoding::Base64URLEncode(SecureRandomBytes(32));
    // Taken here and not by callers: the mutex is not recursive, so this must not be called with
    // it held.
    std::lock_guard lock(mutex_);
    refreshTokens_[token] = Grant{identity, kind, NowSeconds() + settings_.refreshLifetime};
    return token;
}

std::expected<Identity, std::string> TokenService::redeem(const std::string& token, Kind kind) {
    std::lock_guard lock(mutex_);
    auto it = refreshTokens_.find(token);
    // A token of the other kind gets the same answer as an unknown one, but stays in the table and
    // still works at its own endpoint.
    if (it == refreshTokens_.end() || it->second.kind != kind) return std::unexpected("The refresh token is not valid.");
    // The second of expiresAt itself still counts as valid.
    if (it->second.expiresAt < NowSeconds()) {
        refreshTokens_.erase(it);
        return std::unexpected("The refresh token has expired.");
    }
    // Copied out first, because erasing the entry invalidates the iterator.
    Identity identity = it->second.identity;
    // As most token services do: each renewal hands out a new refresh token
    // and retires the one presented.
    if (settings_.singleUseRefresh) refreshTokens_.erase(it);
    return identity;
}

std::expected<Identity, std::string> TokenService::identityFor(const std::map<std::string, std::string>& form) const {
    std::string user = field(form, "username"), password = field(form, "password"), passcode = field(form, "passcode");
    // A passcode alone logs in as the configured identity, whatever its value. Once a user name is
    // given the passcode is ignored and a password is needed.
    if (!passcode.empty() && user.empty()) return settings_.identity;
    if (user.empty() || password.empty()) return std::unexpected("A user name and password are required.");
    if (!settings_.users.empty()) {
        auto it = settings_.users.find(user);
        if (it == settings_.users.end() || it->second != password)
            return std::unexpected("The user name or password is not correct.");
    }
    // Everything but the user name and email comes from the configured identity, so all users
    // share its remaining fields.
    Identity identity = settings_.identity;
    identity.userName = user;
    identity.email = user.find('@') == std::string::npos ? user + "@example.com" : user;
    return identity;
}

Json TokenService::iamAnswer(const Identity& identity, int64_t lifetime, int64_t iatOffset) {
    int64_t now = NowSeconds();
    // One login yields two token pairs. The refresh tokens are recorded under different kinds, so
    // each can be renewed only at its own endpoint.
    return Json{
        {"access_token", accessToken(identity, IAMIssuer, lifetime, iatOffset)},
        {"refresh_token", refreshToken(identity, Kind::Iam)},
        {"uaa_token", accessToken(identity, UAAIssuer, lifetime, iatOffset)},
        {"uaa_refresh_token", refreshToken(identity, Kind::Uaa)},
        {"token_type", "Bearer"},
        {"expires_in", lifetime},
        {"expiration", now + lifetime},
    };
}

Json TokenService::Issue(int64_t lifetime, int64_t issuedAtOffset) {
    // The lifetime affects only the access tokens. Refresh tokens get the configured lifetime, so
    // a client given expired access tokens can still be tested on renewing them.
    return iamAnswer(settings_.identity, lifetime, issuedAtOffset);
}

Reply TokenService::IAM(const Incoming& request) {
    if (!basicAuthIs(request, "nb", settings_.clientSecret))
        return iamError(401, "NBNIM0308E", "The client credentials are not valid.");
    auto form = request.Form();
    std::string grant = field(form, "grant_type");
    // Starts as an error, and each branch that does not return assigns a value, so the dereference
    // at the end is valid.
    std::expected<Identity, std::string> identity = std::unexpected(std::string());
    if (grant == APIKeyGrant) {
        std::string key = field(form, "apikey");
        if (key.empty()) return iamError(400, "NBNIM0415E", "An API key is required.");
        if (!settings_.apiKeys.empty() && !settings_.apiKeys.contains(key))
            return iamError(400, "NBNIM0415E", "The provided API key could not be found.");
        identity = settings_.identity;
    } else if (grant == "password") {
        identity = identityFor(form);
        if (!identity) return iamError(400, "NBNIM0602E", identity.error());
    } else if (grant == "refresh_token") {
        identity = redeem(field(form, "refresh_token"), Kind::Iam);
        if (!identity) return iamError(400, "NBNIM0407E", identity.error());
        // A renewal can switch accounts. The new refresh token records the changed identity, so
        // later renewals from it keep the choice; the old token, if not retired, keeps the former
        // accounts.
        if (std::string bss = field(form, "bss_account"); !bss.empty()) identity->bss = bss;
        if (std::string ims = field(form, "ims_account"); !ims.empty()) identity->ims = ims;
    } else {
        return iamError(400, "NBNIM0103E", "The grant type '" + grant + "' is not supported.");
    }
    return JSONReply(200, iamAnswer(*identity, settings_.lifetime, 0));
}

Reply TokenService::UAA(const Incoming& request) {
    if (!basicAuthIs(request, "cf", "")) return uaaError(401, "unauthorized", "Bad credentials");
    auto form = request.Form();
    std::string grant = field(form, "grant_type");
    std::expected<Identity, std::string> identity = std::unexpected(std::string());
    if (grant == "password") {
        identity = identityFor(form);
        // Failed logins and renewals answer 401 here, where the IAM endpoint answers 400.
        if (!identity) return uaaError(401, "unauthorized", identity.error());
    } else if (grant == "refresh_token") {
        identity = redeem(field(form, "refresh_token"), Kind::Uaa);
        if (!identity) return uaaError(401, "invalid-token", identity.error());
    } else {
        return uaaError(400, "unsupported_grant_type", "The grant type '" + grant + "' is not supported.");
    }
    // Only the UAA pair is returned, unlike the IAM answer, which carries both.
    return JSONReply(200, Json{
                              {"access_token", accessToken(*identity, UAAIssuer, settings_.lifetime, 0)},
                              {"token_type", "bearer"},
                              {"refresh_token", refreshToken(*identity, Kind::Uaa)},
                              {"expires_in", settings_.lifetime},
                          });
}

std::expected<Claims, std::string> TokenService::Check(std::string_view headerValue) const {
    // Needs no lock, as it does not touch the refresh token table.
    return signer_.Verify(StripBearer(headerValue), NowSeconds());
}

}  // namespace sim
