/*
 * Converts between a Values map and URL query text. ParseQuery splits the text and then unescapes
 * the pieces, EncodeValues escapes and joins them, and MergeQuery chains the two around the extra
 * values. A merged query is therefore rewritten as a whole: names come out sorted and escapes are
 * normalised, even for pairs that extra does not touch.
 */
#include "sdk/common/rest/query.h"

#include <optional>

namespace rest {

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '~';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> queryUnescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // Both digits must lie inside the text: in "%4" i + 2 equals the size 2, so the escape
            // is broken, while "%41" passes and yields "A".
            if (i + 2 >= text.size()) return std::nullopt;
            const int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::string QueryEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // The table lookups below need an unsigned value, since a negative char would index
        // outside HexDigits. Byte 0xC3 becomes "%C3".
        const auto c = static_cast<unsigned char>(ch);
        if (unreserved(c)) {
            out += ch;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += HexDigits[c >> 4];
            out += HexDigits[c & 0xF];
        }
    }
    return out;
}

std::string EncodeValues(const Values& values) {
    std::string out;
    for (const auto& [name, list] : values) {
        const std::string key = QueryEscape(name);
        for (const std::string& value : list) {
            if (!out.empty()) out += '&';
            out += key;
            out += '=';
            out += QueryEscape(value);
        }
    }
    return out;
}

Values ParseQuery(std::string_view query) {
    Values values;
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        // npos + 1 would wrap to 0 and read the same text again, so the last pair empties the
        // query explicitly to end the loop.
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (pair.empty() || pair.find(';') != std::string_view::npos) continue;
        const std::size_t eq = pair.find('=');
        // Unescaping follows the splitting, so an escaped "%26" or "%3D" ends up as data and not
        // as a separator.
        auto name = queryUnescape(pair.substr(0, eq));
        // Without "=" the value is empty, so "a" and "a=" read alike and are both encoded as "a=".
        auto value = queryUnescape(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
        if (!name || !value) continue;
        values[*name].push_back(std::move(*value));
    }
    return values;
}

std::string MergeQuery(std::string_view rawUrl, const Values& extra) {
    // The fragment is cut off first, because a "?" after "#" belongs to the fragment and must not
    // start the query.
    const std::size_t hash = rawUrl.find('#');
    const std::string_view fragment = hash == std::string_view::npos ? std::string_view() : rawUrl.substr(hash);
    const std::string_view beforeFragment = rawUrl.substr(0, hash);
    const std::size_t question = beforeFragment.find('?');
    const std::string_view base = beforeFragment.substr(0, question);
    Values merged =
        question == std::string_view::npos ? Values() : ParseQuery(beforeFragment.substr(question + 1));
    for (const auto& [name, list] : extra) {
        auto& target = merged[name];
        target.insert(target.end(), list.begin(), list.end());
    }
    std::string out(base);
    out += '?';
    out += EncodeValues(merged);
    out += fragment;
    return out;
}

}  // namespace rest
