/*
 * Splits a URL into its parts, writes the parts back as text, and joins paths by their text alone.
 * Parse takes pieces off in a fixed order, fragment, scheme, query, then authority, and what
 * remains is the path. The path alone is decoded, and String escapes it again; the other parts are
 * kept and written as they came. Errors quote the whole input, not the piece that failed.
 */
#include "sdk/common/url/url.h"

#include <cctype>
#include <vector>

namespace url {

namespace {

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Holds only for characters isHex accepts. Setting bit 0x20 folds capitals to small letters, so
// 'F' and 'f' both give 15.
int hexValue(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

Error parseError(std::string_view text, std::string_view reason) {
    return Error("parse \"" + std::string(text) + "\": " + std::string(reason));
}

Result<std::string> unescape(std::string_view text, std::string_view whole) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Two hex digits must follow the '%', so "%4" at the end is refused. substr stops at the
        // end of the text, so the message shows just what was there.
        if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) {
            return std::unexpected(parseError(whole, "invalid URL escape \"" + std::string(text.substr(i, 3)) + "\""));
        }
        out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
        i += 2;
    }
    return out;
}

// '%', '?' and '#' are not in the list, so a decoded path that holds them is escaped and can't be
// taken for an escape, a query or a fragment when read again.
bool keepInPath(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
        case '-': case '.': case '_': case '~': case '/': case '$': case '&': case '+': case ',': case ';':
        case '=': case ':': case '@': case '!': case '*': case '\'': case '(': case ')':
            return true;
        default:
            return false;
    }
}

std::string escapePath(std::string_view path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    // The byte must be unsigned: a negative char shifted by 4 would index outside hex. Byte 0xC3
    // gives "%C3".
    for (unsigned char c : path) {
        if (keepInPath(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace

Result<URL> Parse(std::string_view text) {
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) return std::unexpected(parseError(text, "net/url: invalid control character in URL"));
    }
    URL u;
    std::string_view rest = text;
    // The fragment goes first because it may itself hold ':', '?' or '/', which the steps below
    // would take for separators.
    if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
        u.Fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    if (const auto colon = rest.find(':'); colon != std::string_view::npos) {
        const std::string_view scheme = rest.substr(0, colon);
        bool valid = !scheme.empty() && std::isalpha(static_cast<unsigned char>(scheme[0]));
        for (char c : scheme) valid = valid && (std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.');
        // A colon need not end a scheme: in "//host:80/a" the text before it is "//host", which is
        // no scheme, so nothing is cut off. A colon at the very start is an error.
        if (valid) {
            u.Scheme = std::string(scheme);
            rest = rest.substr(colon + 1);
        } else if (colon == 0) {
            return std::unexpected(parseError(text, "missing protocol scheme"));
        }
    }
    if (const auto question = rest.find('?'); question != std::string_view::npos) {
        u.RawQuery = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    if (rest.starts_with("//")) {
        u.HasAuthority = true;
        rest = rest.substr(2);
        const auto slash = rest.find('/');
        std::string_view authority = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
        if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
            u.UserInfo = std::string(authority.substr(0, at));
            authority = authority.substr(at + 1);
        }
        // A port, when present, must be digits.
        const auto close = authority.rfind(']');
        const auto portColon = authority.rfind(':');
        // A colon starts a port only after the closing bracket, so "[::1]" has none and "[::1]:80"
        // has one. With nothing after the colon there is no character to refuse, and "host:"
        // passes.
        if (portColon != std::string_view::npos && (close == std::string_view::npos || portColon > close)) {
            for (char c : authority.substr(portColon + 1)) {
                if (c < '0' || c > '9') {
                    return std::unexpected(parseError(text, "invalid port \"" + std::string(authority.substr(portColon)) + "\" after host"));
                }
            }
        }
        if (!authority.empty() && authority[0] == '[' && close == std::string_view::npos) {
            return std::unexpected(parseError(text, "missing ']' in host"));
        }
        u.Host = std::string(authority);
    }
    // Decoding comes after the splitting, so "%3F" becomes a '?' within Path and does not start a
    // query.
    auto path = unescape(rest, text);
    if (!path) return std::unexpected(path.error());
    u.Path = std::move(*path);
    return u;
}

std::string URL::String() const {
    std::string out;
    if (!Scheme.empty()) out += Scheme + ":";
    if (HasAuthority || !Host.empty()) {
        out += "//";
        if (!UserInfo.empty()) out += UserInfo + "@";
        out += Host;
        // Without this slash a relative Path set by a caller would run into the host: "host" and
        // "a" would read "hosta".
        if (!Path.empty() && Path[0] != '/') out += '/';
    }
    out += escapePath(Path);
    // An empty query is left out with its mark, so "/a?" comes back as "/a"; the same goes for the
    // fragment.
    if (!RawQuery.empty()) out += "?" + RawQuery;
    if (!Fragment.empty()) out += "#" + Fragment;
    return out;
}

std::string JoinPath(std::string_view base, std::string_view elem) {
    std::string joined(base);
    // The slash is added only between two non-empty pieces; after an empty base it would make a
    // relative elem rooted.
    if (!joined.empty() && !elem.empty()) joined += '/';
    joined += elem;
    if (joined.empty()) return "";
    const bool rooted = joined[0] == '/';
    // The parts point into joined, which must stay unchanged until out is built.
    std::vector<std::string_view> parts;
    std::string_view rest = joined;
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // ".." removes the last named part, so "a/b" with "../c" gives "a/c". With nothing
            // left to remove, a relative path keeps it, as in "../a", and a rooted one drops it,
            // so "/../a" becomes "/a".
            if (!parts.empty() && parts.back() != "..") parts.pop_back();
            else if (!rooted) parts.push_back(part);
            continue;
        }
        parts.push_back(part);
    }
    std::string out = rooted ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += '/';
        out += parts[i];
    }
    // Parts that cancel out, as in "a/..", give "."; two empty arguments have already returned ""
    // above.
    if (out.empty()) return rooted ? "/" : ".";
    return out;
}

}  // namespace url
