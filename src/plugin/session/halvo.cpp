/*
 * Builds the session for one command and carries its requests to the service. makeRequest is the
 * loop around sendOnce: each attempt renews tokens, builds a request with newRequest, sends it and
 * turns the outcome into one Status. sendOnce also fills a Reply, from which the loop judges
 * whether another attempt makes sense and how long to pause. Deadline bounds both the single
 * attempts and the pauses between them.
 */
#include "plugin/session/halvo.h"

#include "halvo-api/error_response.h"
#include "plugin/session/configuration.h"
#include "plugin/session/retry.h"
#include "plugin/session/trace_rendering.h"
#include "sdk/common/rest/retry_after.h"
#include "sdk/common/time/duration.h"
#include "sdk/nubira/trace/logger.h"

namespace session {

namespace {

// Stands in the trace where an attempt brought no response or no error.
constexpr std::string_view None = "<none>";

void log(const std::string& line) { trace::Logger().Println(line); }

}  // namespace

// The endpoint keeps a pointer to login, so login must outlive it. The base URL and the identities
// are read once here; later changes to the settings do not reach an existing endpoint.
HalvoEndpoint GetHalvoEndpoint(pluginsdk::PluginContext& context, const Runtime& runtime, Login& login,
                               std::string tavrixUsername, std::string tavrixAPIKey) {
    // The host's settings before the plug-in's: a host settings file that
    // cannot be read ends the command before anything else is looked at.
    (void)login.TokenHeaders();
    HalvoEndpoint endpoint(runtime, login);
    endpoint.BaseURL = GetHalvoAPIBaseURL(context.PluginConfig());
    endpoint.OrgID = context.CurrentOrg().GUID;
    endpoint.SpaceID = context.CurrentSpace().GUID;
    endpoint.AccountID = context.AccountID();
    endpoint.TavrixUsername = std::move(tavrixUsername);
    endpoint.TavrixAPIKey = std::move(tavrixAPIKey);
    return endpoint;
}

rest::Request HalvoEndpoint::newRequest(std::string method, std::string_view path,
                                        const std::optional<std::string>& payload) {
    rest::Request request(std::move(method), BaseURL + std::string(path));
    // Read anew for each request, so an attempt made after a renewal carries the current tokens.
    for (const auto& [name, value] : login_->TokenHeaders()) request.Set(name, std::string(value));
    request.Set("X-Auth-Resource-Org", OrgID)
        .Set("X-Auth-Resource-Space", SpaceID)
        .Set("X-Auth-Resource-Account", AccountID)
        .Set("Accept", "application/json")
        .Set("Content-Type", "application/json");
    if (!TavrixUsername.empty()) request.Set("X-Auth-Tavrix-Username", TavrixUsername);
    if (!TavrixAPIKey.empty()) request.Set("X-Auth-Tavrix-APIKey", TavrixAPIKey);
    // Only an absent payload leaves the body unset; an empty string is still set as one.
    if (payload) request.Body(*payload);
    return request;
}

Status HalvoEndpoint::makeRequest(std::string method, std::string_view path, const std::optional<Payload>& payload,
                                  const rest::Target& result) {
    const bool repeatable = IsRepeatable(method);
    for (int attempt = 1;; ++attempt) {
        // Fresh for each attempt, so a wait requested by an earlier answer cannot affect a later
        // pause.
        Reply reply;
        Status sent = sendOnce(method, path, payload, result, reply);
        // Ends on success, for a method that must not be repeated, after the last attempt, or on a
        // failure that will not pass by itself.
        if (sent || !repeatable || attempt >= MaxAttempts || !MayPass(sent.error(), reply.arrived)) return sent;
        const std::optional<std::chrono::milliseconds> pause = PauseAfter(attempt, reply.retryAfter);
        // The message reads retryAfter unchecked, so PauseAfter may return nothing only when the
        // service did ask for a wait.
        if (!pause) {
            log("The service asks to wait " + timing::FormatDuration(*reply.retryAfter) +
                " before trying again: not trying again");
            return sent;
        }
        // With 300 ms left and a pause of 500 ms, the last error is returned at once instead of
        // sleeping past the deadline. A pause that ends exactly on it also counts as too long.
        if (Deadline && runtime_.now() + *pause >= *Deadline) {
            log("No time is left to try again");
            return sent;
        }
        log("Attempt " + std::to_string(attempt) + " of " + std::to_string(MaxAttempts) + " failed (" +
            sent.error().message + "), trying again in " + std::to_string(pause->count()) + " ms");
        runtime_.sleep(*pause);
    }
}

Status HalvoEndpoint::sendOnce(const std::string& method, std::string_view path, const std::optional<Payload>& payload,
                               const rest::Target& result, Reply& reply) {
    // Done on each attempt, not once per call, since tokens may expire during the pauses. It must
    // come before newRequest, which copies the token headers.
    if (Status renewed = login_->RenewExpiredTokens(); !renewed) return renewed;

    rest::Request request =
        newRequest(method, path, payload ? std::optional<std::string>(payload->body) : std::nullopt);
    if (Deadline) {
        // The cast drops fractions, so 0.4 ms left becomes 0 and fails as a timeout without
        // sending. Otherwise the rest of the time becomes this request's own timeout.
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
    // Set before the outcome is examined, so the loop learns that an answer arrived whichever
    // error is returned below. Without a response, reply keeps its defaults.
    if (sent.response) reply = {true, rest::RetryAfter(sent.response->Header, runtime_.now())};

    if (!sent.response) {
        if (sent.error && sent.error->kind == ErrorKind::HostNotFound) {
            const Result<std::string> url = ParseURL(BaseURL, path);
            return Fail("unable to connect to " + url.value_or("") + ", please check your Internet Connection",
                        ErrorKind::HostNotFound);
        }
        if (sent.error) return std::unexpected(*sent.error);
        return Fail("No response", ErrorKind::Transport);
    }
    // A request ID marks the service's own error record. It is checked before the status code so
    // that the service's explanation wins over the generic message below.
    if (!errorRecord.ReqID.empty()) {
        log("Request failed with response: " + response);
        Error refused = api::ServiceError(std::move(errorRecord));
        refused.status = sent.response->StatusCode;
        return std::unexpected(std::move(refused));
    }
    const int status = sent.response->StatusCode;
    // Redirects count as failures too. A 404 without a service record, for example, ends here with
    // its code in both the message and the status.
    if (status >= 300) {
        log("Request responded with unexpected return code " + std::to_string(status) + ": " + response);
        Error refused("Received unexpected response code: " + std::to_string(status));
        refused.status = status;
        return std::unexpected(std::move(refused));
    }
    // A status below 300 can still come with an error; returning it keeps the caller from relying
    // on result.
    if (sent.error) {
        log("Request failed with error: " + sent.error->message + ", " + response);
        return std::unexpected(*sent.error);
    }
    log("Request success: " + response);
    return {};
}

}  // namespace session
