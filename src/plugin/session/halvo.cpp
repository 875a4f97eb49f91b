#include "plugin/session/halvo.h"

#include "halvo-api/error_response.h"
#include "halvo-api/token.h"
#include "plugin/session/configuration.h"
#include "plugin/session/trace_rendering.h"
#include "sdk/nubira/trace/logger.h"

namespace session {

namespace {

constexpr std::string_view LoginExpired = "Login token is expired. Please update tokens using 'nb login' and try again";
constexpr std::string_view None = "<none>";

void log(const std::string& line) { trace::Logger().Println(line); }

}  // namespace

HalvoEndpoint GetHalvoEndpoint(pluginsdk::PluginContext& context, const Runtime& runtime, std::string tavrixUsername,
                               std::string tavrixAPIKey) {
    HalvoEndpoint endpoint(runtime);
    endpoint.AccessToken = context.IAMToken();
    endpoint.UAAToken = context.UAAToken();
    endpoint.RefreshToken = context.IAMRefreshToken();
    endpoint.BaseURL = GetHalvoAPIBaseURL(context.PluginConfig());
    endpoint.OrgID = context.CurrentOrg().GUID;
    endpoint.SpaceID = context.CurrentSpace().GUID;
    endpoint.AccountID = context.AccountID();
    endpoint.TavrixUsername = std::move(tavrixUsername);
    endpoint.TavrixAPIKey = std::move(tavrixAPIKey);
    endpoint.Context = &context;
    return endpoint;
}

rest::Request HalvoEndpoint::newRequest(std::string method, std::string_view path,
                                        const std::optional<std::string>& payload) const {
    rest::Request request(std::move(method), BaseURL + std::string(path));
    request.Set("Authorization", AccessToken)
        .Set("X-Auth-UAA-Token", UAAToken)
        .Set("X-Auth-Refresh-Token", RefreshToken)
        .Set("X-Auth-Resource-Org", OrgID)
        .Set("X-Auth-Resource-Space", SpaceID)
        .Set("X-Auth-Resource-Account", AccountID)
        .Set("Accept", "application/json")
        .Set("Content-Type", "application/json");
    if (!TavrixUsername.empty()) request.Set("X-Auth-Tavrix-Username", TavrixUsername);
    if (!TavrixAPIKey.empty()) request.Set("X-Auth-Tavrix-APIKey", TavrixAPIKey);
    if (payload) request.Body(*payload);
    return request;
}

bool HalvoEndpoint::expired(const Result<api::StandardClaims>& claims) const {
    return claims && api::Expired(*claims, timing::UnixSeconds(runtime_.now()));
}

Result<std::string> HalvoEndpoint::renewToken(std::string_view name,
                                              std::string (pluginsdk::PluginContext::*stored)() const,
                                              Result<std::string> (pluginsdk::PluginContext::*refresh)()) {
    const std::string kind(name);
    const std::string current = (Context->*stored)();
    if (!expired(api::parseJWTToken(current))) {
        log("The " + kind + " token was renewed meanwhile by another process");
        return current;
    }
    log("The " + kind + " token is expired, attempting to refresh");
    Result<std::string> token = (Context->*refresh)();
    if (!token) {
        log("Failed to refresh " + kind + " token: " + token.error().message);
        return Fail(std::string(LoginExpired));
    }
    log("Updated " + kind + " token successfully, new token is: " + std::string(PrivateDataMask));
    log("Sleeping for a moment to allow token issue time to become valid");
    // Under the renewal lock still: a process that waited for it takes over
    // a token whose issue time has passed too.
    runtime_.sleep(std::chrono::seconds(1));
    return token;
}

Status HalvoEndpoint::RenewExpiredTokens(Renewal tokens) {
    if (!Context) return {};
    bool uaaExpired = false;
    if (tokens == Renewal::AllTokens) {
        log("Validating UAA token locally");
        uaaExpired = expired(api::ParseAndVerifySignature(Context->UAAToken()));
    }
    log("Validating IAM token locally");
    const bool iamExpired = expired(api::parseJWTToken(Context->IAMToken()));
    if (!uaaExpired && !iamExpired) return {};

    // Held until both renewals are done; reads the host's settings again.
    Result<authentication::RenewalLock> lock = Context->LockRenewal();
    if (!lock) {
        log("Waiting for another renewal of the login failed: " + lock.error().message);
        return std::unexpected(lock.error());
    }
    if (uaaExpired) {
        Result<std::string> token = renewToken("UAA", &pluginsdk::PluginContext::UAAToken,
                                               &pluginsdk::PluginContext::RefreshUAAToken);
        if (!token) return std::unexpected(token.error());
        UAAToken = std::move(*token);
    }
    if (iamExpired) {
        Result<std::string> token = renewToken("IAM", &pluginsdk::PluginContext::IAMToken,
                                               &pluginsdk::PluginContext::RefreshIAMToken);
        if (!token) return std::unexpected(token.error());
        AccessToken = std::move(*token);
    }
    return {};
}

Status HalvoEndpoint::makeRequest(std::string method, std::string_view path, const std::optional<Payload>& payload,
                                  const rest::Target& result) {
    if (Status renewed = RenewExpiredTokens(); !renewed) return renewed;

    rest::Request request =
        newRequest(std::move(method), path, payload ? std::optional<std::string>(payload->body) : std::nullopt);
    if (Deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*Deadline - runtime_.now());
        if (left.count() <= 0) return Fail("No time was left for the request", ErrorKind::Timeout);
        request.Timeout(left);
    }
    log("UAA, IAM token's are valid, preparing to make request: " +
        RenderRequest(request, payload ? payload->traced : std::string()));

    rest::Client client;
    client.HTTPClient = runtime_.httpClient(rest::Purpose::ServiceRequest);
    api::ErrorResponse errorRecord;
    const rest::DoResult sent = client.Do(request, result, errorRecord);
    const std::string response = sent.response ? RenderResponse(*sent.response) : std::string(None);
    log(response);
    log(sent.error ? sent.error->message : std::string(None));
    log(json::Encode(errorRecord));

    if (!sent.response) {
        if (sent.error && sent.error->kind == ErrorKind::HostNotFound) {
            const Result<std::string> url = ParseURL(BaseURL, path);
            return Fail("unable to connect to " + url.value_or("") + ", please check your Internet Connection",
                        ErrorKind::HostNotFound);
        }
        if (sent.error) return std::unexpected(*sent.error);
        return Fail("No response", ErrorKind::Transport);
    }
    if (!errorRecord.ReqID.empty()) {
        log("Request failed with response: " + response);
        Error refused = api::ServiceError(std::move(errorRecord));
        refused.status = sent.response->StatusCode;
        return std::unexpected(std::move(refused));
    }
    const int status = sent.response->StatusCode;
    if (status >= 300) {
        log("Request responded with unexpected return code " + std::to_string(status) + ": " + response);
        Error refused("Received unexpected response code: " + std::to_string(status));
        refused.status = status;
        return std::unexpected(std::move(refused));
    }
    if (sent.error) {
        log("Request failed with error: " + sent.error->message + ", " + response);
        return std::unexpected(*sent.error);
    }
    log("Request success: " + response);
    return {};
}

}  // namespace session
