/*
 * Turns bytes into base64 text and back for two alphabets. Both directions share one routine each:
 * encode takes the alphabet and whether to pad, and decode takes a table that reverse derives from
 * the same alphabet, so the two agree. The public functions only choose these arguments; each
 * decoding table is built once, on first use.
 */
#include "sdk/common/encoding/base64.h"

#include <array>
#include <cstdint>

namespace encoding {

namespace {

constexpr std::string_view StandardAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view URLAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string encode(std::string_view bytes, std::string_view alphabet, bool pad) {
    std::string out;
    // Each started group of three bytes gives four characters, which is exact with padding and at
    // most two too many without.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // Three bytes form 24 bits, read from the top as four 6-bit indexes. The casts keep bytes
        // above 0x7F from being sign-extended into the other bits.
        const std::uint32_t n = (static_cast<unsigned char>(bytes[i]) << 16) |
                                (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        out += alphabet[n >> 18];
        out += alphabet[(n >> 12) & 63];
        out += alphabet[(n >> 6) & 63];
        out += alphabet[n & 63];
    }
    const std::size_t rest = bytes.size() - i;
    // One or two bytes are left, with zero bits filling the last index. FB FF gives the indexes
    // 62, 63 and 60, which is "-_8" in the URL alphabet.
    if (rest > 0) {
        std::uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += alphabet[n >> 18];
        out += alphabet[(n >> 12) & 63];
        if (rest == 2) out += alphabet[(n >> 6) & 63];
        if (pad) out.append(rest == 1 ? 2 : 1, '=');
    }
    return out;
}

std::array<int, 256> reverse(std::string_view alphabet) {
    std::array<int, 256> table{};
    // Marks the characters outside the alphabet; 0 would not do, since it is the value of "A".
    table.fill(-1);
    for (std::size_t i = 0; i < alphabet.size(); ++i) table[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
    return table;
}

// Decodes complete text (length a multiple of four once padded).
std::optional<std::string> decode(std::string_view text, const std::array<int, 256>& table) {
    if (text.size() % 4 != 0) return std::nullopt;
    // At most two "=" are taken off. A third stays in the body, where the table rejects it.
    std::size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
    const std::string_view body = text.substr(0, text.size() - padding);
    std::string out;
    out.reserve(body.size() * 3 / 4);
    std::uint32_t buffer = 0;
    int bits = 0;
    for (char c : body) {
        const int v = table[static_cast<unsigned char>(c)];
        if (v < 0) return std::nullopt;
        // Older bits run off the top of the unsigned buffer harmlessly, because at most 12 low
        // bits are still needed.
        buffer = (buffer << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    // A final group of one character cannot encode a byte.
    if (body.size() % 4 == 1) return std::nullopt;
    return out;
}

}  // namespace

std::string Base64Encode(std::string_view bytes) { return encode(bytes, StandardAlphabet, true); }
std::string Base64URLEncode(std::string_view bytes) { return encode(bytes, URLAlphabet, false); }

std::optional<std::string> Base64Decode(std::string_view text) {
    static const auto table = reverse(StandardAlphabet);
    return decode(text, table);
}

std::optional<std::string> Base64URLDecode(std::string_view text) {
    static const auto table = reverse(URLAlphabet);
    // Restores the padding decode insists on: "-_8" becomes "-_8=". A length of one over a
    // multiple of four is left alone, and decode refuses it.
    std::string padded(text);
    if (padded.size() % 4 == 2) padded += "==";
    else if (padded.size() % 4 == 3) padded += "=";
    return decode(padded, table);
}

}  // namespace encoding
