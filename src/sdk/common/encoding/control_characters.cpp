#include "sdk/common/encoding/control_characters.h"

namespace encoding {

namespace {

// Length of the control character at text[i] (1, or 2 for a C1 character
// in UTF-8), or 0 when there is none.
std::size_t controlLength(std::string_view text, std::size_t i, LineFeeds lineFeeds) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\t' || (c == '\n' && lineFeeds == LineFeeds::Keep)) return 0;
    if (c < 0x20 || c == 0x7F) return 1;
    // U+0080..U+009F are C2 80..C2 9F; 0xC2 is never a continuation byte, so
    // a byte-wise look cannot split another character.
    if (c == 0xC2 && i + 1 < text.size()) {
        const auto next = static_cast<unsigned char>(text[i + 1]);
        if (next >= 0x80 && next <= 0x9F) return 2;
    }
    return 0;
}

void appendEscape(std::string& out, unsigned code) {
    static constexpr char hex[] = "0123456789abcdef";
    out += "\\u00";
    out += hex[code >> 4];
    out += hex[code & 0xF];
}

}  // namespace

std::string EscapeControlCharacters(std::string_view text, LineFeeds lineFeeds) {
    std::string out;
    out.reserve(text.size());
    std::size_t plainFrom = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = controlLength(text, i, lineFeeds);
        if (length == 0) {
            ++i;
            continue;
        }
        out.append(text, plainFrom, i - plainFrom);
        appendEscape(out, static_cast<unsigned char>(text[i + length - 1]));
        i += length;
        plainFrom = i;
    }
    out.append(text, plainFrom);
    return out;
}

void EscapeControlCharactersIn(std::string& text, LineFeeds lineFeeds) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (controlLength(text, i, lineFeeds) != 0) {
            text = EscapeControlCharacters(text, lineFeeds);
            return;
        }
    }
}

}  // namespace encoding
