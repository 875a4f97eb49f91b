/*
 * The settings ParseOptions gathers and main hands to the servers, the token service, the plug-in
 * repository and the sample data; the initializers are what holds for options that were not given.
 */
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "server.h"
#include "token_service.h"

namespace sim {

struct Options {
    int port = 0;
    bool kubeAPI = false;
    int kubeAPIPort = 0;
    std::string portFile;
    ServerSettings server;
    TokenSettings tokens;
    int clusters = 0, workers = 1;
    double provisionSeconds = 0;
    std::vector<std::string> pluginVersions = {"0.1.200", "0.1.217"};
    std::string faultsFile;
    size_t requestLogLimit = 10000;
    bool help = false;
};

extern const char* const Usage;

std::expected<Options, std::string> ParseOptions(int argc, char** argv);

}  // namespace sim
