/*
 * Turns raw request text into the parts handlers use: header values, form fields and path
 * segments. Form and SplitTarget both cut at their separators first and call PercentDecode on the
 * pieces afterwards, so an encoded separator stays data: %26 does not end a form field, nor %2F a
 * path segment.
 */
#include "incoming.h"

#include <algorithm>
#include <cctype>

namespace sim {

bool CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) < std::tolower(y);
    });
}

std::string Incoming::Header(std::string_view name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

std::map<std::string, std::string> Incoming::Form() const {
    std::map<std::string, std::string> fields;
    std::string_view rest = body;
    while (!rest.empty()) {
        size_t amp = rest.find('&');
        std::string_view pair = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        if (pair.empty()) continue;
        size_t eq = pair.find('=');
        std::string key = PercentDecode(pair.substr(0, eq), true);
        std::string value = eq == std::string_view::npos ? std::string() : PercentDecode(pair.substr(eq + 1), true);
        // A repeated key keeps its last value, and a key without "=" gets an empty one: a=1&b&a=2
        // gives a=2 and b empty.
        fields[key] = value;
    }
    return fields;
}

static int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string PercentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Both digits must be there and be hex; otherwise the percent sign is copied as it stands,
        // so 100% and %zz come out unchanged.
        if (c == '%' && i + 2 < text.size()) {
            int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += (plusIsSpace && c == '+') ? ' ' : c;
    }
    return out;
}

std::vector<std::string> SplitTarget(std::string_view target, std::string* query) {
    size_t mark = target.find('?');
    if (query) *query = mark == std::string_view::npos ? std::string() : std::string(target.substr(mark + 1));
    std::string_view path = target.substr(0, mark);
    std::vector<std::string> segments;
    size_t start = 0;
    // Empty parts are dropped, so /a//b/ gives just a and b, and a lone slash gives no segments.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string_view part = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (!part.empty()) segments.push_back(PercentDecode(part, false));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return segments;
}

}  // namespace sim
