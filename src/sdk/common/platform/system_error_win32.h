#pragma once

#include <string>

namespace platform {

// Windows' text for a system error code, without the closing period and line
// end ("Access is denied").
std::string SystemErrorText(unsigned long code);

}  // namespace platform
