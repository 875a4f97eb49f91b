/*
 * Builds the trace text of requests and responses. Both renderers pass their headers through
 * renderHeader, which masks the values of the names isSecret knows; the URL, status and body go in
 * as given.
 */
#include "plugin/session/trace_rendering.h"

#include <array>

namespace session {

namespace {

// Canonical names, as rest::Header stores them.
constexpr std::array<std::string_view, 7> SecretHeaders = {
    "Authorization", "X-Auth-Uaa-Token", "X-Auth-Refresh-Token", "X-Auth-Tavrix-Apikey",
    "Proxy-Authorization", "Cookie", "Set-Cookie",
};

// Compares exactly, so the caller has to pass the canonical form of the name.
bool isSecret(std::string_view name) {
    for (std::string_view secret : SecretHeaders) {
        if (name == secret) return true;
    }
    return false;
}

std::string renderHeader(const rest::Header& header) {
    std::string out = "{";
    bool first = true;
    for (const auto& [name, values] : header) {
        if (!first) out += ", ";
        first = false;
        out += name + ": [";
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i > 0) out += ' ';
            // Canonicalizing first also catches a name held in another case, such as "cookie".
            // Each value gets its own mask, so two values show as two masks.
            out += isSecret(rest::CanonicalHeaderKey(name)) ? std::string(PrivateDataMask) : values[i];
        }
        out += ']';
    }
    return out + "}";
}

}  // namespace

std::string RenderRequest(const rest::Request& request, std::string_view body) {
    return request.Method() + " " + request.RawUrl() + " header: " + renderHeader(request.Header()) +
           " body: " + std::string(body);
}

std::string RenderResponse(const rest::HttpResponse& response) {
    // Without a status text the number stands in, such as "503".
    return "status: " + (response.Status.empty() ? std::to_string(response.StatusCode) : response.Status) +
           " header: " + renderHeader(response.Header) + " body: " + response.Body;
}

}  // namespace session
