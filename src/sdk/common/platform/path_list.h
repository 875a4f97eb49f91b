#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The character between the entries of a list of paths in one environment
// variable (PATH, KUBECONFIG): ':' or, on Windows, ';'.
char pathListSeparator();

// The non-empty entries of such a list, in order.
std::vector<std::string> splitPathList(std::string_view list);

}  // namespace platform
