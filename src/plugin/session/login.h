#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "halvo-api/token.h"
#include "sdk/common/error.h"
#include "sdk/common/runtime.h"
#include "sdk/nubira/authentication/renewal_lock.h"
#include "sdk/nubira/configuration/core_config/read_writer.h"

namespace session {

// Which of the login's tokens a caller needs valid.
enum class Renewal {
    AllTokens,     // the UAA and the IAM token: every request to the service
    IAMTokenOnly,  // the IAM token alone: a Kubernetes credential carries nothing else
};

// The login of one run: the four tokens the host stored (IAM access and
// refresh, UAA access and refresh), the headers that carry them to the
// service, and their renewal. Nothing else in the plug-in reads or writes
// the tokens; every request of the run takes its headers from here.
class Login {
public:
    // Takes the renewal lock; the default waits for the lock file beside the
    // host's settings.
    using RenewalLocker = std::function<Result<authentication::RenewalLock>()>;
    static Result<authentication::RenewalLock> LockBesideSettings();

    // host holds the tokens; renewals go through runtime's HTTP client, read
    // its clock and wait with its sleeper.
    Login(core_config::ReadWriter& host, Runtime runtime, RenewalLocker lock = LockBesideSettings);

    // The tokens' headers, in the order they are sent. Which token each
    // carries is the service's rule: "Authorization" the IAM token, replaced
    // after each IAM renewal; "X-Auth-UAA-Token" the UAA token, replaced
    // after a UAA renewal only (an IAM renewal brings a UAA token too, which
    // is stored but not sent); "X-Auth-Refresh-Token" the IAM refresh token
    // as first read, for the whole run. The tokens are read on first use, so
    // a run that sends nothing never loads the host's settings for them.
    using Headers = std::array<std::pair<std::string_view, std::string_view>, 3>;
    Headers TokenHeaders();
    // The IAM token "Authorization" carries, with its type prefix.
    const std::string& AccessToken();

    // Renews the tokens (of those named) that have expired and stores all
    // four, as every request does first. Renewals are one at a time among
    // processes: a token that another process renewed while this one waited
    // for the lock is taken over as it is.
    Status RenewExpiredTokens(Renewal tokens = Renewal::AllTokens);

private:
    struct Sent {
        std::string access, uaa, refresh;
    };
    Sent& sent();
    bool expired(const Result<api::StandardClaims>& claims) const;
    // Renews one expired token under the renewal lock, unless another
    // process has stored a valid one meanwhile; the current one is returned.
    Result<std::string> renewToken(std::string_view name, std::string (core_config::Reader::*stored)() const,
                                   const std::function<Result<std::string>()>& renew);

    core_config::ReadWriter& host_;
    Runtime runtime_;
    RenewalLocker lock_;
    std::optional<Sent> sent_;
};

}  // namespace session
