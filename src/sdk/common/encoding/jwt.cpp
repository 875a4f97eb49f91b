/*
 * Splits and decodes tokens without copying the text until the base64url step. The segments are
 * views into the caller's text, so that text must outlive them.
 */
#include "sdk/common/encoding/jwt.h"

#include "sdk/common/encoding/base64.h"

namespace encoding {

std::vector<std::string_view> JWTSegments(std::string_view jwt) {
    std::vector<std::string_view> segments;
    while (true) {
        const std::size_t dot = jwt.find('.');
        // Without a dot this takes the whole rest, so even empty text gives one segment.
        segments.push_back(jwt.substr(0, dot));
        if (dot == std::string_view::npos) return segments;
        jwt.remove_prefix(dot + 1);
    }
}

std::optional<std::string> DecodeJWTSegment(std::string_view segment) { return Base64URLDecode(segment); }

std::optional<std::string> StoredTokenPayload(std::string_view storedToken) {
    const std::size_t space = storedToken.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    std::string_view word = storedToken.substr(space + 1);
    // Drops later words; if there are none, the word stays whole.
    word = word.substr(0, word.find(' '));
    const std::vector<std::string_view> segments = JWTSegments(word);
    if (segments.size() < 3) return std::nullopt;
    return DecodeJWTSegment(segments[1]);
}

}  // namespace encoding
