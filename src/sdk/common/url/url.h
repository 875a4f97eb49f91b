#pragma once

#include <string>
#include <string_view>

#include "sdk/common/error.h"

namespace url {

// An absolute or relative URL split into its parts. Path is decoded; the
// other parts are kept as written.
struct URL {
    std::string Scheme;
    std::string UserInfo;
    std::string Host;  // with port
    std::string Path;
    std::string RawQuery;
    std::string Fragment;
    bool HasAuthority = false;

    // The URL written back in its standard form: a path that does not start
    // with "/" gets one after the host, and the path is escaped.
    std::string String() const;
};

// Fails for control characters, malformed escapes, a bad scheme or port.
Result<URL> Parse(std::string_view text);

// Joins the parts with "/", collapses repeated slashes, resolves "." and
// ".." and drops a trailing slash; "" when nothing is left.
std::string JoinPath(std::string_view base, std::string_view elem);

}  // namespace url
