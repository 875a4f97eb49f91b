#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/commands/cli/context.h"
#include "sdk/nubira/terminal/ui.h"
#include "sdk/plugin/plugin_context.h"

namespace commands {

// Carries out one or more commands; the dispatcher makes a fresh one for
// every command line and calls Run once.
class Handler {
public:
    // out is standard output, where a command writes its JSON document; the
    // ui writes there too, except under --json, where its messages go to
    // standard error.
    Handler(terminal::UI& ui, plugin::PluginContext& context, std::ostream& out)
        : ui(ui), context(context), out(out) {}
    virtual ~Handler() = default;
    virtual void Run(cli::Context& c) = 0;

protected:
    terminal::UI& ui;
    plugin::PluginContext& context;
    std::ostream& out;
};

// One command of a handler: its catalogue name and the function that
// carries it out, given what the handler has prepared (a Call).
template <class Call>
struct CommandOf {
    std::string_view name;
    void (*run)(Call&);
};

// Runs the command of that name from a handler's list; a name that is not
// there does nothing (the dispatcher never lets that happen).
template <class Call, std::size_t N>
void runCommand(const CommandOf<Call> (&commands)[N], std::string_view name, Call& call) {
    for (const CommandOf<Call>& command : commands) {
        if (command.name == name) return command.run(call);
    }
}

template <class Call, std::size_t N>
std::vector<std::string_view> namesOf(const CommandOf<Call> (&commands)[N]) {
    std::vector<std::string_view> names;
    for (const CommandOf<Call>& command : commands) names.push_back(command.name);
    return names;
}

// The handlers. Each lists the commands it carries out (Commands) and
// runs the one named on the command line.
#define PELORIN_HANDLER(Name)                          \
    class Name : public Handler {                      \
    public:                                            \
        using Handler::Handler;                        \
        void Run(cli::Context& c) override;            \
        static std::vector<std::string_view> Commands(); \
    }

PELORIN_HANDLER(Cluster);
PELORIN_HANDLER(Worker);
PELORIN_HANDLER(Resource);
PELORIN_HANDLER(Auth);
PELORIN_HANDLER(Init);
PELORIN_HANDLER(Event);
PELORIN_HANDLER(Credential);

#undef PELORIN_HANDLER

// Whether the command line asks for cluster-token, whose standard output is
// a credential for kubectl and nothing else: no update check, every message
// on standard error.
bool PrintsCredentialOnly(const std::vector<std::string>& args);

}  // namespace commands
