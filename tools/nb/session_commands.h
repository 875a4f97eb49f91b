#pragma once

#include <string>
#include <vector>

namespace nb {

// nb login -a ENDPOINT (--apikey KEY | -u USER [-p PASSWORD] | --passcode CODE) [-r REGION] [-o ORG] [-s SPACE]
int LoginCommand(const std::vector<std::string>& args);
// nb logout
int LogoutCommand(const std::vector<std::string>& args);
// nb config --locale LOCALE (CLEAR removes it)
int ConfigCommand(const std::vector<std::string>& args);

}  // namespace nb
