#pragma once

// Parts of an absolute URL ("scheme://authority/path?query#fragment") read
// as written: nothing decoded or checked, so they serve for URLs that were
// never parsed, such as a redirect's target. Each is empty when the URL has
// no "://".

#include <string>
#include <string_view>

namespace url {

// In lower case.
std::string SchemeOf(std::string_view url);

// The host and port, without user information.
std::string_view AuthorityOf(std::string_view url);

// The host alone: without the port, and an IPv6 address without its brackets.
std::string HostOf(std::string_view url);

// Scheme, host and port in lower case, the port made explicit (80 or 443),
// as in "https://api.localhost:443"; two URLs of one origin give one text.
std::string OriginOf(std::string_view url);

}  // namespace url
