#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The character between the entries of a list of paths in one environment
// variable (PATH, KUBECONFIG): ':' or, on Windows, ';'.
char PathListSeparator();

// The characters that keep a path from standing as one entry of such a list
// in the line a user pastes into the usual shell (SetEnvironmentCommand):
// the separator and, on Windows, '%', which cmd.exe expands ("%PATH%") even
// inside quotes.
std::string_view PathListBreakingCharacters();

// The non-empty entries of such a list, in order.
std::vector<std::string> SplitPathList(std::string_view list);

}  // namespace platform
