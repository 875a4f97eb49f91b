#pragma once

// What the user most likely meant by a name that is no command or flag.

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace commands::cli {

// Up to most of the names close to typed: those typed is the start of
// first, then the others, each group nearest first (ties in the order
// given). A name is close when it is a few edits away (at most a third of
// the typed length, rounded down, and at most one more than the nearest
// name; letter case does not count and two swapped letters are one edit),
// when typed is the start of it, or when it is the start of typed (a start
// of three letters or more). An empty list means nothing is close enough to
// be worth saying.
std::vector<std::string_view> NearestNames(std::string_view typed, std::span<const std::string_view> names,
                                           std::size_t most);

}  // namespace commands::cli
