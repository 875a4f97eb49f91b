#pragma once

#include <string>

namespace platform {

// Windows' text for a system error code, without the closing period and line
// end ("Access is denied").
std::string systemErrorText(unsigned long code);

}  // namespace platform
