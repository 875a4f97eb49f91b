/*
 * Ends nb with a printed failure, also when the SDK's configuration reports an error through the
 * callback given here.
 */
#include "host.h"

#include <cstdlib>
#include <iostream>

namespace nb {

void ExitFailed(const std::string& message) {
    std::cout << "FAILED\n" + message + "\n" << std::flush;
    std::exit(1);
}

std::unique_ptr<core_config::ReadWriter> OpenHostConfig() {
    return core_config::NewCoreConfig([](const Error& error) { ExitFailed("Configuration error: " + error.message); });
}

}  // namespace nb
