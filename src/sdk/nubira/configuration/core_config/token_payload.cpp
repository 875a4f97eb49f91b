#include "sdk/nubira/configuration/core_config/token_payload.h"

#include "sdk/common/encoding/base64.h"

namespace core_config {

namespace {

// The part at index n of text split at sep, or nothing when there are fewer
// than minParts parts.
std::optional<std::string_view> part(std::string_view text, char sep, std::size_t n, std::size_t minParts) {
    std::size_t count = 1;
    for (char c : text) count += c == sep ? 1 : 0;
    if (count < minParts) return std::nullopt;
    for (std::size_t i = 0; i < n; ++i) text.remove_prefix(text.find(sep) + 1);
    return text.substr(0, text.find(sep));
}

}  // namespace

std::optional<std::string> TokenPayload(std::string_view storedToken) {
    const auto jwt = part(storedToken, ' ', 1, 2);
    if (!jwt) return std::nullopt;
    const auto payload = part(*jwt, '.', 1, 3);
    if (!payload) return std::nullopt;
    return encoding::Base64URLDecode(*payload);
}

}  // namespace core_config
