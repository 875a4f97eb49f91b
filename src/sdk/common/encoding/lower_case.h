#pragma once

#include <string>
#include <string_view>

namespace encoding {

// The text with A to Z lowered and every other byte kept: the same on every
// machine and in every locale, and UTF-8 stays intact.
std::string LowerCase(std::string_view text);

}  // namespace encoding
