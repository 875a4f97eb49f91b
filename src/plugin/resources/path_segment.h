#pragma once

#include <string>
#include <string_view>

namespace resources {

// Percent-encodes a value as exactly one URL path segment: only unreserved
// characters (A-Z a-z 0-9 - . _ ~) stay as they are, and "." and ".." are
// encoded too, so no value can reach another resource than the one named.
std::string EscapePathSegment(std::string_view value);

}  // namespace resources
