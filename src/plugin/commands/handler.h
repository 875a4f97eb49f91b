#pragma once

#include "plugin/commands/cli/context.h"
#include "sdk/nubira/terminal/ui.h"
#include "sdk/plugin/plugin_context.h"

namespace commands {

// Carries out one or more commands; the dispatcher makes a fresh one for
// every command line and calls Run once.
class Handler {
public:
    Handler(terminal::UI& ui, plugin::PluginContext& context) : ui(ui), context(context) {}
    virtual ~Handler() = default;
    virtual void Run(cli::Context& c) = 0;

protected:
    terminal::UI& ui;
    plugin::PluginContext& context;
};

// The six handlers; each tells its commands apart by the command's name.
#define PELORIN_HANDLER(Name)                      \
    class Name : public Handler {                  \
    public:                                        \
        using Handler::Handler;                    \
        void Run(cli::Context& c) override;        \
    }

PELORIN_HANDLER(Cluster);
PELORIN_HANDLER(Worker);
PELORIN_HANDLER(Resource);
PELORIN_HANDLER(Auth);
PELORIN_HANDLER(Init);
PELORIN_HANDLER(Event);

#undef PELORIN_HANDLER

}  // namespace commands
