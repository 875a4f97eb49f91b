#include <iostream>

#include "sdk/plugin/start.h"

namespace plugin {

// Until the command run is in place, a command line is refused.
int Run(Plugin&, const std::vector<std::string>&) {
    std::cout << "pelorin-service: commands are run through 'nb pel'; this build only answers SendMetadata.\n";
    return 1;
}

}  // namespace plugin
