#pragma once

// The helpers every command uses, so that each failure, confirmation and
// required flag has one form. The failing helpers print their message and
// end the command with an empty abort: the top level adds one empty line and
// exits with status 1.

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "halvo-api/error_response.h"
#include "plugin/commands/cli/context.h"
#include "plugin/commands/cli/flag.h"
#include "plugin/session/halvo.h"
#include "sdk/common/error.h"
#include "sdk/nubira/terminal/ui.h"
#include "sdk/plugin/abort.h"
#include "sdk/plugin/plugin_context.h"

namespace commands {

struct Services;

// "FAILED", "Incorrect Usage.", an empty line and the command's help.
[[noreturn]] void FailWithUsage(cli::Context& c, terminal::UI& ui);
// "FAILED", "Incorrect Usage: " and why, an empty line and the command's help.
[[noreturn]] void FailWithUsage(cli::Context& c, terminal::UI& ui, std::string_view why);

// A count the user typed, such as a number of workers: decimal digits only.
// Anything else ("three", "0x10", "010", "+3", "-1") is a usage error that
// names what was read (a flag such as "--workers") and the text; a leading
// zero is refused because no one means 8 by 010.
std::int64_t ReadCount(std::string_view text, std::string_view what, cli::Context& c, terminal::UI& ui);

// "FAILED" and the message. Messages carry text from the service, so their
// control characters are shown escaped.
[[noreturn]] void FailWithError(std::string_view message, terminal::UI& ui);
// The same for an error; a service error is shown as its description, code
// and incident ID. It ends the command with a FailedRequest.
[[noreturn]] void FailWithError(const Error& error, terminal::UI& ui);

// The abort of a command that failed with an error: the HTTP status of the
// answer that refused the request (0 when there was none), so that the
// command run can add advice that fits the command.
struct FailedRequest : pluginsdk::Abort {
    int httpStatus = 0;
};

// An empty line, the description with the code in parentheses, and the
// incident ID.
void FailWithErrorResponse(const api::ErrorResponse& response, terminal::UI& ui);

// A detail line: the label in the entity colour, the tabs, and the value
// ("-" when empty) with its control characters escaped.
std::string DetailLine(std::string_view label, std::string_view tabs, std::string_view value);
// The same said through the UI.
void SayDetail(terminal::UI& ui, std::string_view label, std::string_view tabs, std::string_view value);

// Returns when the user agrees, or at once when the switch force is given;
// otherwise fails with "Operation cancelled".
void ConfirmOperation(std::string_view message, const cli::Flag& force, cli::Context& c, terminal::UI& ui);

// The flag's text, else the default (also when it is empty text), else a
// failure naming the flag.
std::string GetRequiredString(const cli::Flag& flag, std::optional<std::string> defaultValue, cli::Context& c,
                              terminal::UI& ui);
// The same for an integer; 0 and text that is not a number count as not given.
std::int64_t GetRequiredInt(const cli::Flag& flag, std::optional<std::int64_t> defaultValue, cli::Context& c,
                            terminal::UI& ui);

// What writes the blocks of a command's JSON document, the service's answer,
// to out (HalvoEndpoint::Answer).
std::function<void(std::string_view)> DocumentTo(std::ostream& out);
// Ends the document with a newline once it has been written; a failed answer
// (which has written nothing) fails the command as it would without --json.
void PrintDocument(const Status& answered, std::ostream& out, terminal::UI& ui);

// Returns when an account is configured; otherwise the command fails and
// asks the user to log in. The command run calls it for every command whose
// row needs a login, before the command's run function.
void AssertConfigured(pluginsdk::PluginContext& context, terminal::UI& ui);
// The service session of a command whose row needs a login.
session::HalvoEndpoint ConfiguredSession(Services& services);

// The text, or "-" for an empty one, as tables and detail lines show it.
inline std::string_view OrDash(const std::string& text) { return text.empty() ? std::string_view("-") : text; }

}  // namespace commands
