// cluster-token: the credential kubectl asks for through an exec entry of
// the kubeconfig, on every command it runs. Its standard output is read by
// client-go and must hold the credential document alone; whatever the user
// needs to know goes to standard error in one line, which kubectl shows.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "halvo-api/token.h"
#include "plugin/commands/command.h"
#include "plugin/commands/services.h"
#include "plugin/session/halvo.h"
#include "sdk/common/json/record.h"
#include "sdk/common/platform/environment.h"
#include "sdk/plugin/abort.h"

namespace commands {

namespace {

constexpr const char* CredentialV1 = "client.authentication.k8s.io/v1";
constexpr const char* CredentialV1beta1 = "client.authentication.k8s.io/v1beta1";

struct ExecCredentialStatus {
    std::string Token;
    std::string ExpirationTimestamp;
};
constexpr auto JSONFields(const ExecCredentialStatus*) {
    return json::Fields(json::Field("token", &ExecCredentialStatus::Token),
                        json::Field("expirationTimestamp", &ExecCredentialStatus::ExpirationTimestamp));
}

struct ExecCredential {
    std::string APIVersion;
    std::string Kind = "ExecCredential";
    ExecCredentialStatus Status;
};
constexpr auto JSONFields(const ExecCredential*) {
    return json::Fields(json::Field("apiVersion", &ExecCredential::APIVersion), json::Field("kind", &ExecCredential::Kind),
                        json::Field("status", &ExecCredential::Status));
}

// What kubectl says of the request in KUBERNETES_EXEC_INFO.
struct ExecInfo {
    std::string APIVersion;
};
constexpr auto JSONFields(const ExecInfo*) { return json::Fields(json::Field("apiVersion", &ExecInfo::APIVersion)); }

// client-go wants the answer in the version its exec entry names; the
// entries this plug-in writes name v1. Without the variable, or with one
// that does not parse, the answer is v1.
std::string requestedVersion() {
    const std::optional<std::string> info = platform::GetNonEmptyEnvironment("KUBERNETES_EXEC_INFO");
    ExecInfo request;
    if (info && json::Decode(*info, request) && request.APIVersion == CredentialV1beta1) return CredentialV1beta1;
    return CredentialV1;
}

// RFC 3339 in UTC, as client-go reads an expiry.
std::string utcTimestamp(std::int64_t secondsSinceEpoch) {
    using namespace std::chrono;
    const sys_seconds time{seconds(secondsSinceEpoch)};
    const sys_days day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{time - day};
    char text[128];  // room for any value of the fields, which the compiler cannot bound
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02ld:%02ld:%02lldZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<long>(clock.hours().count()), static_cast<long>(clock.minutes().count()),
                  static_cast<long long>(clock.seconds().count()));
    return text;
}

constexpr const char* NotLoggedIn = "You are not logged in. Log in using 'nb login' and try again";

// Renews an expired IAM token first, as every command does, and stores it:
// kubectl runs this on every command, and only the first after an expiry
// pays for the renewal. The credential carries the IAM token alone, so the
// UAA token is not looked at: with a valid IAM token nothing is sent.
void printClusterToken(cli::Context& c, Services& services) {
    std::ostream& out = services.out;
    if (c.Args().empty()) pluginsdk::AbortWith("Cluster ID is required");
    if (Status renewed = services.login.RenewExpiredTokens(session::Renewal::IAMTokenOnly); !renewed) {
        pluginsdk::AbortWith(renewed.error().message);
    }
    const std::string token(api::WithoutTokenType(services.login.AccessToken()));
    const Result<api::StandardClaims> claims = api::parseJWTToken(token);
    if (token.empty() || !claims || claims->ExpiresAt <= 0) pluginsdk::AbortWith(NotLoggedIn);

    ExecCredential credential{requestedVersion(), "ExecCredential", {token, utcTimestamp(claims->ExpiresAt)}};
    out << json::Encode(credential) << '\n';
    out.flush();
}

const Command Commands[] = {
    {ClusterTokenCommandName, "nb pel cluster-token <name or id>", "Print a Kubernetes credential for a cluster", {},
     printClusterToken, Needs::Nothing, OneCluster, Writes::CredentialOnly},
};

}  // namespace

std::span<const Command> CredentialCommands() { return Commands; }

}  // namespace commands
