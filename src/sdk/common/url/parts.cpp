/*
 * Cuts pieces out of URL text by looking for separators. AuthorityOf makes the main cut, and
 * HostOf and OriginOf work on its result.
 */
#include "sdk/common/url/parts.h"

#include "sdk/common/encoding/lower_case.h"

namespace url {

std::string SchemeOf(std::string_view url) {
    const std::size_t sep = url.find("://");
    return sep == std::string_view::npos ? std::string() : encoding::LowerCase(url.substr(0, sep));
}

// The result points into url, so the caller must keep that text alive.
std::string_view AuthorityOf(std::string_view url) {
    const std::size_t sep = url.find("://");
    if (sep == std::string_view::npos) return {};
    std::string_view rest = url.substr(sep + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
    return rest;
}

std::string HostOf(std::string_view url) {
    std::string_view authority = AuthorityOf(url);
    if (authority.starts_with('[')) return std::string(authority.substr(1, authority.find(']') - 1));
    return std::string(authority.substr(0, authority.rfind(':')));
}

std::string OriginOf(std::string_view url) {
    const std::string scheme = SchemeOf(url);
    std::string authority = encoding::LowerCase(AuthorityOf(url));
    const bool bracketed = authority.starts_with('[');
    const std::size_t colon = authority.rfind(':');
    // Colons inside brackets belong to the address: in "[::1]" the last one comes before ']', so a
    // default port is added.
    const bool hasPort = colon != std::string::npos && (!bracketed || colon > authority.find(']'));
    if (!hasPort) authority += scheme == "https" ? ":443" : ":80";
    return scheme + "://" + authority;
}

}  // namespace url
