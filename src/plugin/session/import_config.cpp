/*
 * Probes the configured endpoint with a single GET and reports only whether it behaves like the
 * service. The body is decoded through the JSON tables below into a configuration or a refusal,
 * and the decoded configuration is then dropped. Failures are tested in a fixed order: the message
 * the service itself sent, then an error from the client, then a bare status outside 200 to 299.
 */
#include <string>

#include "plugin/session/configuration.h"
#include "sdk/common/json/record.h"
#include "sdk/common/rest/client.h"
#include "sdk/nubira/trace/logger.h"

namespace session {

namespace {

// The error answer of the configuration check.
struct ConfigError {
    std::string ErrorMessage;
    std::int64_t ErrorCode = 0;
};
// The parameter has no name because only its type counts: it selects this overload.
constexpr auto JSONFields(const ConfigError*) {
    return json::Fields(json::Field("errorMessage", &ConfigError::ErrorMessage),
                        json::Field("errorCode", &ConfigError::ErrorCode));
}

// The service's public configuration. Only its shape matters: an answer of
// another shape means the endpoint is not the service.
struct PublicConfig {
    // Every field is a string, so a body such as {"uaa_url":3} fails to decode even with status
    // 200.
    std::string UAAURL, NubiraURL, UAAClientID, UAAClientSecret, IAMURL, IAMPapURL, IAMPdpURL, IAMClientID,
        IAMClientSecret, EnvName, AcctURL;
};
constexpr auto JSONFields(const PublicConfig*) {
    return json::Fields(
        json::Field("uaa_url", &PublicConfig::UAAURL), json::Field("nubira_url", &PublicConfig::NubiraURL),
        json::Field("uaa_client_id", &PublicConfig::UAAClientID),
        json::Field("uaa_client_secret", &PublicConfig::UAAClientSecret), json::Field("iam_url", &PublicConfig::IAMURL),
        json::Field("iam_papurl", &PublicConfig::IAMPapURL), json::Field("iam_pdpurl", &PublicConfig::IAMPdpURL),
        json::Field("iam_client_id", &PublicConfig::IAMClientID),
        json::Field("iam_client_secret", &PublicConfig::IAMClientSecret), json::Field("env_name", &PublicConfig::EnvName),
        json::Field("acct_url", &PublicConfig::AcctURL));
}

}  // namespace

Status ImportConfigFromHalvoAPI(pluginsdk::PluginConfig& config, const rest::ClientFactory& httpClient) {
    const std::string url = GetHalvoAPIBaseURL(config) + "/config";
    const rest::Request request = rest::NewRequest("GET", url).Set("Accept", "application/json");
    rest::Client client;
    client.HTTPClient = httpClient(rest::Purpose::Other);
    trace::Logger().Printf("Preparing to make request: GET " + url + " Accept: application/json");

    PublicConfig answer;
    ConfigError refusal;
    const rest::DoResult result = client.Do(request, answer, refusal);
    // Tested first, so that a 404 carrying "No such version" is reported in those words and not as
    // a status code with a raw body.
    if (!refusal.ErrorMessage.empty()) {
        trace::Logger().Printf("Request failed with message: " + refusal.ErrorMessage);
        return Fail(refusal.ErrorMessage);
    }
    // A 200 with an empty body ends here, as does a host name that cannot be resolved.
    if (result.error) {
        trace::Logger().Printf("Request failed with generic error: " + result.error->message);
        return std::unexpected(*result.error);
    }
    // A refusal without a message is still a refusal: an endpoint that
    // answers with an error status is not usable.
    if (result.response && (result.response->StatusCode < 200 || result.response->StatusCode > 299)) {
        const rest::ErrorResponse refused{result.response->StatusCode, result.response->Body};
        trace::Logger().Printf("Request failed with generic error: " + refused.Text());
        return Fail(refused.Text());
    }
    return {};
}

}  // namespace session
