#pragma once

#include <string>
#include <string_view>

namespace encoding {

// Percent-encodes a value as exactly one URL path segment: only unreserved
// characters (A-Z a-z 0-9 - . _ ~) stay as they are, and "." and ".." are
// encoded too, so no value can reach another resource than the one named.
std::string EscapePathSegment(std::string_view value);

// A name (a cluster's, a file's) as a file name in which none of the
// characters `unsafe` appears: each of them is written as "_" and its two
// hexadecimal digits ("a:b" gives "a_3Ab" for ":"); any other name stays as
// it is.
std::string EscapeFileName(std::string_view name, std::string_view unsafe);

}  // namespace encoding
