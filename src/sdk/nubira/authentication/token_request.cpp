/*
 * Builds the token requests of the IAM and UAA repositories and judges the answers. A grant
 * function supplies the user's fields, NewTokenRequest joins them with the service's fields and
 * the client credentials, and after the exchange CheckTokenAnswer decides whether the caller may
 * store the tokens.
 */
#include "sdk/nubira/authentication/token_request.h"

#include "sdk/common/encoding/base64.h"
#include "sdk/nubira/authentication/token_errors.h"

namespace authentication {

std::string BasicAuthorization(std::string_view client, std::string_view secret) {
    std::string credentials(client);
    // The colon stays even when the secret is empty: client cf gives "cf:", encoded as Y2Y6.
    credentials += ':';
    credentials += secret;
    return "Basic " + encoding::Base64Encode(credentials);
}

rest::Values PasswordGrant(std::string username, std::string password) {
    return {{"grant_type", {"password"}}, {"username", {std::move(username)}}, {"password", {std::move(password)}}};
}

rest::Values PasscodeGrant(std::string passcode) {
    return {{"grant_type", {"password"}}, {"passcode", {std::move(passcode)}}};
}

rest::Values RefreshGrant(std::string refreshToken) {
    return {{"grant_type", {"refresh_token"}}, {"refresh_token", {std::move(refreshToken)}}};
}

rest::Request NewTokenRequest(std::string url, std::string_view client, std::string_view secret,
                              const rest::Values& serviceFields, rest::Values grant) {
    rest::Request request = rest::NewRequest("POST", std::move(url));
    request.Set("Authorization", BasicAuthorization(client, secret));
    for (const auto& [name, values] : serviceFields) {
        // An empty string still adds its field, as in "scope=", while a name with an empty list
        // adds nothing.
        for (const std::string& value : values) request.Field(name, value);
    }
    for (auto& [name, values] : grant) {
        for (std::string& value : values) request.Field(name, std::move(value));
    }
    return request;
}

Status CheckTokenAnswer(const rest::DoResult& result, const std::string& errorCode, const std::string& description,
                        std::string_view invalidTokenCode, const std::string& accessToken) {
    // This must come first, because the later checks read the response and a failed exchange may
    // not have one.
    if (result.error) return std::unexpected(*result.error);
    // An error code counts as a refusal whatever the status, even with a 200. With IAM's code
    // NBNIM0407E the result is "Invalid token: ..."; another code gives a server error that
    // includes the status.
    if (!errorCode.empty()) {
        if (errorCode == invalidTokenCode) return std::unexpected(InvalidTokenError{description}.ToError());
        return std::unexpected(ServerError{result.response->StatusCode, errorCode, description}.ToError());
    }
    // A refusal without a code decodes into an empty record; it is still a
    // refusal.
    if (const int status = result.response->StatusCode; status < 200 || status > 299) {
        return std::unexpected(ServerError{status, "", description}.ToError());
    }
    if (accessToken.empty()) return Fail(std::string(NoAccessTokenMessage));
    return {};
}

}  // namespace authentication
