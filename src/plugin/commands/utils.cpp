#include "plugin/commands/utils.h"

#include "sdk/common/encoding/control_characters.h"
#include "sdk/nubira/terminal/color.h"
#include "sdk/nubira/trace/logger.h"
#include "sdk/plugin/abort.h"

namespace commands {

void FailWithUsage(cli::Context& c, terminal::UI& ui) {
    ui.Say(terminal::FailureColor("FAILED"));
    ui.Say("Incorrect Usage.\n");
    c.ShowCommandHelp(c.CommandName());
    plugin::abortWith("");
}

void FailWithError(std::string_view message, terminal::UI& ui) {
    trace::Logger().Println("Failing with error: ", message);
    ui.Say(terminal::FailureColor("FAILED"));
    api::ErrorResponse response;
    if (json::decode(message, response)) {
        FailWithErrorResponse(response, ui);
    } else {
        ui.Say(encoding::EscapeControlCharacters(message) + "\n");
    }
    plugin::abortWith("");
}

void FailWithErrorResponse(const api::ErrorResponse& response, terminal::UI& ui) {
    std::map<std::string, std::string> fields;
    WalkStruct(response, fields);
    for (auto& [name, text] : fields) encoding::EscapeControlCharactersIn(text);
    ui.Say("\n" + fields["description"] + " (" + fields["code"] + ")");
    ui.Say("Incident ID: " + fields["incidentID"]);
}

void SayDetail(terminal::UI& ui, std::string_view label, std::string_view tabs, std::string_view value) {
    ui.Say(terminal::EntityNameColor(label) + std::string(tabs) +
           (value.empty() ? std::string("-") : encoding::EscapeControlCharacters(value)));
}

void ConfirmOperation(std::string_view message, cli::Context& c, terminal::UI& ui) {
    if (c.Bool("f")) return;
    if (ui.Confirm(std::string(message) + " (Y/N)")) return;
    FailWithError("Operation cancelled", ui);
}

bool GetFlag(const std::string& name, cli::Context& c) { return c.Bool(name); }

std::string GetRequiredString(const std::string& name, std::optional<std::string> defaultValue, cli::Context& c,
                              terminal::UI& ui) {
    std::string value = c.String(name);
    if (!value.empty()) return value;
    if (defaultValue) return *defaultValue;
    FailWithError("Parameter --" + name + " is required", ui);
}

std::int64_t GetRequiredInt(const std::string& name, std::optional<std::int64_t> defaultValue, cli::Context& c,
                            terminal::UI& ui) {
    const std::int64_t value = c.Int(name);
    if (value != 0) return value;
    if (defaultValue) return *defaultValue;
    FailWithError("Parameter --" + name + " is required", ui);
}

bool JSONRequested(cli::Context& c) { return c.Bool("json"); }

std::function<void(std::string_view)> DocumentTo(std::ostream& out) {
    return [&out](std::string_view block) { out.write(block.data(), static_cast<std::streamsize>(block.size())); };
}

void PrintDocument(const Status& answered, std::ostream& out, terminal::UI& ui) {
    if (!answered) FailWithError(answered.error().text(), ui);
    out << '\n';
}

bool AssertConfigured(plugin::PluginContext& context, terminal::UI& ui) {
    const std::string account = context.AccountID();
    if (!account.empty()) return true;
    trace::Logger().Println("Account ID is missing " + account);
    FailWithError("The client is not yet configured. Run `nb login`.", ui);
}

}  // namespace commands
