#pragma once

// What the user most likely meant by a name that is no command or flag.

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace commands::cli {

// Up to most of the names close to typed, nearest first (ties in the order
// given). A name is close when it is a few edits away (a third of the typed
// length, rounded down: letter case does not count and two swapped letters
// are one edit), when typed is the start of it (three letters or more), or
// when it is the start of typed (three letters or more). An empty list
// means nothing is close enough to be worth saying.
std::vector<std::string_view> NearestNames(std::string_view typed, std::span<const std::string_view> names,
                                           std::size_t most);

}  // namespace commands::cli
