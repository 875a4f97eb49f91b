#pragma once

#include <ostream>
#include <string>

#include "plugin/commands/output_format.h"
#include "plugin/session/halvo.h"
#include "sdk/common/runtime.h"
#include "sdk/nubira/terminal/ui.h"
#include "sdk/plugin/plugin_context.h"

namespace commands {

// What every command is given by the command run: tests build one over
// string streams, a fake context, a fake HTTP client and a fixed clock.
struct Services {
    // Messages; under --json (and for cluster-token) they go to standard
    // error.
    terminal::UI& ui;
    // Standard output, where a command writes its JSON document.
    std::ostream& out;
    pluginsdk::PluginContext& context;
    // The HTTP clients, the clock and the sleeper of every request and wait.
    Runtime runtime;
    // The login's tokens for the run, which every request's headers carry.
    session::Login& login;
    // Standard error, where progress goes (never to standard output), and
    // whether it is a terminal, where progress rewrites one line.
    std::ostream& err;
    bool errIsTerminal = false;
    // How a command that shows service records writes them; the runner sets
    // it from the command line before the command runs.
    Output output;

    // The service session of the command, over the run's login and the
    // context's settings; the Tavrix credentials are sent when given.
    session::HalvoEndpoint Session(std::string tavrixUsername = {}, std::string tavrixAPIKey = {}) const {
        return session::GetHalvoEndpoint(context, runtime, login, std::move(tavrixUsername), std::move(tavrixAPIKey));
    }
};

}  // namespace commands
