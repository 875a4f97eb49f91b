#pragma once

// The helpers every command uses, so that each failure, confirmation and
// required flag has one form. The failing helpers print their message and
// end the command with an empty abort: the top level adds one empty line and
// exits with status 1.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>

#include "halvo-api/error_response.h"
#include "plugin/commands/cli/context.h"
#include "sdk/common/error.h"
#include "sdk/common/json/record.h"
#include "sdk/nubira/terminal/ui.h"
#include "sdk/plugin/plugin_context.h"

namespace commands {

// "FAILED", "Incorrect Usage.", an empty line and the command's help.
[[noreturn]] void FailWithUsage(cli::Context& c, terminal::UI& ui);

// "FAILED" and the message; a message that is a service error (a JSON
// object, or null) is shown as its description, code and incident ID.
// Messages carry text from the service, so their control characters are
// shown escaped.
[[noreturn]] void FailWithError(std::string_view message, terminal::UI& ui);

// An empty line, the description with the code in parentheses, and the
// incident ID.
void FailWithErrorResponse(const api::ErrorResponse& response, terminal::UI& ui);

// A detail line: the label in the entity colour, the tabs, and the value
// ("-" when empty) with its control characters escaped.
void SayDetail(terminal::UI& ui, std::string_view label, std::string_view tabs, std::string_view value);

// Returns when the user agrees, or at once when the switch f is given;
// otherwise fails with "Operation cancelled".
void ConfirmOperation(std::string_view message, cli::Context& c, terminal::UI& ui);

bool GetFlag(const std::string& name, cli::Context& c);
// The flag's text, else the default (also when it is empty text), else a
// failure naming the flag.
std::string GetRequiredString(const std::string& name, std::optional<std::string> defaultValue, cli::Context& c,
                              terminal::UI& ui);
// The same for an integer; 0 and text that is not a number count as not given.
std::int64_t GetRequiredInt(const std::string& name, std::optional<std::int64_t> defaultValue, cli::Context& c,
                            terminal::UI& ui);

// Whether the command line asks for the result as JSON (--json).
bool JSONRequested(cli::Context& c);
// What writes the blocks of a command's JSON document, the service's answer,
// to out (HalvoEndpoint::Answer).
std::function<void(std::string_view)> DocumentTo(std::ostream& out);
// Ends the document with a newline once it has been written; a failed answer
// (which has written nothing) fails the command as it would without --json.
void PrintDocument(const Status& answered, std::ostream& out, terminal::UI& ui);

// True when an account is configured; otherwise the command fails and asks
// the user to log in.
bool AssertConfigured(plugin::PluginContext& context, terminal::UI& ui);

// The text, or "-" for an empty one, as tables and detail lines show it.
inline std::string_view orDash(const std::string& text) { return text.empty() ? std::string_view("-") : text; }

namespace detail {

template <class T>
std::string fieldText(const T& value) {
    if constexpr (std::is_same_v<T, std::string>) return value;
    else if constexpr (std::is_same_v<T, bool>) return value ? "true" : "false";
    else return std::to_string(value);
}

template <class R>
void walk(const R& record, std::map<std::string, std::string>& out);

template <class R, class M>
void walkField(const R& record, const json::Field<R, M>& f, std::map<std::string, std::string>& out) {
    out[std::string(f.name)] = fieldText(record.*f.member);
}

template <class R, class E>
void walkField(const R& record, const json::Embedded<R, E>& e, std::map<std::string, std::string>& out) {
    if (const auto& inner = record.*e.member) walk(*inner, out);
}

template <class R>
void walk(const R& record, std::map<std::string, std::string>& out) {
    std::apply([&](const auto&... f) { (walkField(record, f, out), ...); }, jsonFields(static_cast<const R*>(nullptr)));
}

}  // namespace detail

// Adds one entry per field of the record, keyed by its JSON name; an absent
// embedded part adds nothing.
template <class R>
void WalkStruct(const R& record, std::map<std::string, std::string>& out) {
    detail::walk(record, out);
}

}  // namespace commands
