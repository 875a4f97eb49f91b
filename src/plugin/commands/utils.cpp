/*
 * Gives commands one way to fail, ask for consent, read required flags and print details. A
 * failure goes to the trace log and the UI first and then leaves the command as an exception, so
 * callers need no error return. Both forms of FailWithError share sayFailure, and the checks for
 * consent, flags and the account end through them. They escape the message on its way to the UI,
 * so a caller can pass the service's text as it came.
 */
#include "plugin/commands/utils.h"

#include "plugin/commands/services.h"
#include "plugin/session/configuration.h"
#include "sdk/common/encoding/control_characters.h"
#include "sdk/common/encoding/integers.h"
#include "sdk/nubira/terminal/color.h"
#include "sdk/nubira/trace/logger.h"
#include "sdk/plugin/abort.h"

namespace commands {

void FailWithUsage(cli::Context& c, terminal::UI& ui) {
    ui.Say(terminal::FailureColor("FAILED"));
    ui.Say("Incorrect Usage.\n");
    c.ShowCommandHelp(c.CommandName());
    // The abort carries no text because everything has been said above. It has to come last, as it
    // leaves the function by an exception.
    pluginsdk::AbortWith("");
}

void FailWithUsage(cli::Context& c, terminal::UI& ui, std::string_view why) {
    ui.Say(terminal::FailureColor("FAILED"));
    ui.Say("Incorrect Usage: " + encoding::EscapeControlCharacters(why) + "\n");
    c.ShowCommandHelp(c.CommandName());
    pluginsdk::AbortWith("");
}

std::int64_t ReadCount(std::string_view text, std::string_view what, cli::Context& c, terminal::UI& ui) {
    // The empty test comes first because front() needs a character. Eighteen digits at most keep
    // the number below the 64-bit limit of about 9.2 * 10^18, so nothing that passes can overflow.
    // "0" and "30" pass; "030" and "" do not.
    const bool plain = !text.empty() && text.size() <= 18 && (text == "0" || text.front() != '0') &&
                       text.find_first_not_of("0123456789") == std::string_view::npos;
    if (!plain) {
        FailWithUsage(c, ui, "Invalid value \"" + std::string(text) + "\" for " + std::string(what) +
                                 ": use a whole number such as 3");
    }
    return encoding::ParseInteger<std::int64_t>(text).value_or(0);
}

namespace {

// The trace gets the text as it came, and show prints whatever follows FAILED. This function
// returns, so the caller has to end the command itself.
void sayFailure(std::string_view traced, terminal::UI& ui, const std::function<void()>& show) {
    trace::Logger().Println("Failing with error: ", traced);
    ui.Say(terminal::FailureColor("FAILED"));
    show();
}

}  // namespace

void FailWithError(std::string_view message, terminal::UI& ui) {
    sayFailure(message, ui, [&] { ui.Say(encoding::EscapeControlCharacters(message) + "\n"); });
    pluginsdk::AbortWith("");
}

void FailWithError(const Error& error, terminal::UI& ui) {
    const api::ErrorResponse* record = api::ServiceErrorOf(error);
    sayFailure(error.message, ui, [&] {
        // Despite its name, FailWithErrorResponse returns, so the throw below is still reached.
        // The return here just skips the plain message.
        if (record) return FailWithErrorResponse(*record, ui);
        ui.Say(encoding::EscapeControlCharacters(error.message) + "\n");
    });
    // FailedRequest derives from Abort, so code that catches Abort gets status 1 and an empty
    // message, while code that knows the type can also read the HTTP status.
    throw FailedRequest{{1, ""}, error.status};
}

void FailWithErrorResponse(const api::ErrorResponse& response, terminal::UI& ui) {
    // A response without a user error is shown with empty texts, which gives the line " ()" above
    // the incident ID.
    const api::UserError detail = response.userError.value_or(api::UserError{});
    ui.Say("\n" + encoding::EscapeControlCharacters(detail.Err) + " (" + encoding::EscapeControlCharacters(detail.ID) +
           ")");
    ui.Say("Incident ID: " + encoding::EscapeControlCharacters(response.ReqID));
}

std::string DetailLine(std::string_view label, std::string_view tabs, std::string_view value) {
    return terminal::EntityNameColor(label) + std::string(tabs) +
           (value.empty() ? std::string("-") : encoding::EscapeControlCharacters(value));
}

void SayDetail(terminal::UI& ui, std::string_view label, std::string_view tabs, std::string_view value) {
    ui.Say(DetailLine(label, tabs, value));
}

void ConfirmOperation(std::string_view message, const cli::Flag& force, cli::Context& c, terminal::UI& ui) {
    if (c.Bool(force)) return;
    const terminal::Prompt question = ui.Prompt(std::string(message) + " (Y/N)", nullptr);
    std::string answer;
    const Status read = question.Resolve(&answer);
    // The answer is looked at before the read status. It starts out empty, so a read that stores
    // nothing does not count as consent.
    if (terminal::IsYes(answer)) return;
    // A script or CI job without an answer piped in would otherwise see a
    // bare cancellation and no way out.
    if (!read && read.error().message == terminal::ErrEndOfInput && !question.ReadsTerminal()) {
        // Ends the line that the question left open, so that FAILED starts on its own line.
        ui.Say("");
        // A one-letter flag gets one dash and a longer name two: "f" is shown as -f, "force" would
        // be --force.
        FailWithError("Operation cancelled: standard input is not a terminal and gave no answer. Give " +
                          std::string(force.name.size() == 1 ? "-" : "--") + std::string(force.name) +
                          " to go ahead without the question.",
                      ui);
    }
    FailWithError("Operation cancelled", ui);
}

std::string GetRequiredString(const cli::Flag& flag, std::optional<std::string> defaultValue, cli::Context& c,
                              terminal::UI& ui) {
    // A flag given with empty text looks the same as one that was not given, so both fall to the
    // default.
    std::string value = c.String(flag);
    if (!value.empty()) return value;
    if (defaultValue) return *defaultValue;
    FailWithError("Parameter --" + std::string(flag.name) + " is required", ui);
}

std::int64_t GetRequiredInt(const cli::Flag& flag, std::optional<std::int64_t> defaultValue, cli::Context& c,
                            terminal::UI& ui) {
    // Negative numbers are returned as they are: -2 stays -2, and it is up to the caller to refuse
    // it.
    const std::int64_t value = c.Int(flag);
    if (value != 0) return value;
    if (defaultValue) return *defaultValue;
    FailWithError("Parameter --" + std::string(flag.name) + " is required", ui);
}

std::function<void(std::string_view)> DocumentTo(std::ostream& out) {
    // The function returned holds a reference to out, so the stream must outlive it. Writing by
    // size passes the block on unchanged, zero bytes included.
    return [&out](std::string_view block) { out.write(block.data(), static_cast<std::streamsize>(block.size())); };
}

void PrintDocument(const Status& answered, std::ostream& out, terminal::UI& ui) {
    // The check comes before the newline, so a failed answer adds nothing to the document stream.
    if (!answered) FailWithError(answered.error(), ui);
    out << '\n';
}

void AssertConfigured(pluginsdk::PluginContext& context, terminal::UI& ui) {
    const std::string account = context.AccountID();
    if (!account.empty()) return;
    trace::Logger().Println("Account ID is missing " + account);
    FailWithError("The client is not yet configured. Run `nb login`.", ui);
}

session::HalvoEndpoint ConfiguredSession(Services& services) { return services.Session(); }

}  // namespace commands
