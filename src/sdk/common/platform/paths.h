#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace platform {

// Joins the non-empty parts with the platform's separator and cleans the
// result: no doubled separators, no "." parts, ".." resolved lexically, no
// trailing separator. All parts empty gives "".
std::string joinPath(std::initializer_list<std::string_view> parts);

}  // namespace platform
