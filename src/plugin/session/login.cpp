/*
 * Keeps one copy of the login's tokens for the headers of a run and renews expired ones under a
 * lock. RenewExpiredTokens takes that copy, checks expiry without the lock, and only if something
 * has expired locks, reloads the host's settings and passes each expired token to renewToken. The
 * results go back into the copy, which TokenHeaders and AccessToken read without checking expiry,
 * so renewal has to come before them.
 */
#include "plugin/session/login.h"

#include "plugin/session/trace_rendering.h"
#include "sdk/nubira/authentication/iam_auth_repository.h"
#include "sdk/nubira/authentication/uaa_repository.h"
#include "sdk/nubira/trace/logger.h"

namespace session {

namespace {

constexpr std::string_view LoginExpired = "Login token is expired. Please update tokens using 'nb login' and try again";

void log(const std::string& line) { trace::Logger().Println(line); }

}  // namespace

Result<authentication::RenewalLock> Login::LockBesideSettings() {
    return authentication::RenewalLock::Acquire(authentication::RenewalLock::DefaultPath());
}

// The host is kept by reference and must outlive this object.
Login::Login(core_config::ReadWriter& host, Runtime runtime, RenewalLocker lock)
    : host_(host), runtime_(std::move(runtime)), lock_(std::move(lock)) {}

Login::Sent& Login::sent() {
    if (!sent_) sent_ = Sent{host_.IAMToken(), host_.UAAToken(), host_.IAMRefreshToken()};
    return *sent_;
}

// The views point into the kept copy. A renewal replaces those strings, so headers fetched earlier
// must be fetched again afterwards.
Login::Headers Login::TokenHeaders() {
    const Sent& tokens = sent();
    return {{{"Authorization", tokens.access}, {"X-Auth-UAA-Token", tokens.uaa}, {"X-Auth-Refresh-Token", tokens.refresh}}};
}

const std::string& Login::AccessToken() { return sent().access; }

// A token that cannot be parsed counts as not expired: it is sent as it is, without a renewal.
bool Login::expired(const Result<api::StandardClaims>& claims) const {
    return claims && api::Expired(*claims, timing::UnixSeconds(runtime_.now()));
}

Result<std::string> Login::renewToken(std::string_view name, std::string (core_config::Reader::*stored)() const,
                                      const std::function<Result<std::string>()>& renew) {
    const std::string kind(name);
    // Read from the host, not from the kept copy, which still has the value from before the
    // reload.
    const std::string current = (host_.*stored)();
    if (!expired(api::parseJWTToken(current))) {
        log("The " + kind + " token was renewed meanwhile by another process");
        return current;
    }
    log("The " + kind + " token is expired, attempting to refresh");
    Result<std::string> token = renew();
    if (!token) {
        log("Failed to refresh " + kind + " token: " + token.error().message);
        // The caller gets advice the user can act on; the actual cause is only in the log.
        return Fail(std::string(LoginExpired));
    }
    log("Updated " + kind + " token successfully, new token is: " + std::string(PrivateDataMask));
    log("Sleeping for a moment to allow token issue time to become valid");
    // Under the renewal lock still: a process that waited for it takes over
    // a token whose issue time has passed too.
    runtime_.sleep(std::chrono::seconds(1));
    return token;
}

Status Login::RenewExpiredTokens(Renewal tokens) {
    // Taken before any renewal so that the refresh header keeps its first value: if a renewal
    // stores "refresh-2" over "refresh-1", "refresh-1" is still sent.
    Sent& headers = sent();
    bool uaaExpired = false;
    if (tokens == Renewal::AllTokens) {
        log("Validating UAA token locally");
        uaaExpired = expired(api::ParseAndVerifySignature(host_.UAAToken()));
    }
    log("Validating IAM token locally");
    const bool iamExpired = expired(api::parseJWTToken(host_.IAMToken()));
    if (!uaaExpired && !iamExpired) return {};

    // Held until both renewals are done. The settings are read again under
    // it, so that a renewal another process finished meanwhile is seen.
    Result<authentication::RenewalLock> lock = lock_();
    if (!lock) {
        log("Waiting for another renewal of the login failed: " + lock.error().message);
        return std::unexpected(lock.error());
    }
    // Without this, a token another process has just renewed would still look expired and be
    // renewed again.
    host_.Reload();
    // The token services are reached like the plug-in list: through the
    // client that honours the proxy settings.
    rest::Client client;
    client.HTTPClient = runtime_.httpClient(rest::Purpose::Other);
    // UAA goes first. When both have expired, the IAM renewal then stores its own UAA token last,
    // while the header keeps the one obtained here. A failure here returns before IAM is tried.
    if (uaaExpired) {
        Result<std::string> token = renewToken("UAA", &core_config::Reader::UAAToken, [&] {
            return authentication::UAARepository(host_, client).RefreshToken();
        });
        if (!token) return std::unexpected(token.error());
        headers.uaa = std::move(*token);
    }
    if (iamExpired) {
        Result<std::string> token = renewToken("IAM", &core_config::Reader::IAMToken, [&] {
            return authentication::IAMAuthRepository(host_, client).RefreshToken();
        });
        if (!token) return std::unexpected(token.error());
        headers.access = std::move(*token);
    }
    return {};
}

}  // namespace session
