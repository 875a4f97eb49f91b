#pragma once

#include <string>
#include <vector>

namespace nb {

// nb login -a ENDPOINT (--apikey KEY | -u USER [-p PASSWORD] | --passcode CODE) [-r REGION] [-o ORG] [-s SPACE]
int loginCommand(const std::vector<std::string>& args);
// nb logout
int logoutCommand(const std::vector<std::string>& args);
// nb config --locale LOCALE (CLEAR removes it)
int configCommand(const std::vector<std::string>& args);

}  // namespace nb
