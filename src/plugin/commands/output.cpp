/*
 * Turns the output flags into a choice kept in services.output and writes records the way that
 * choice demands. UseChosenOutput has to run before the printers, which read services.output to
 * pick between the messages' UI and plain standard output. Names and YAML are gathered in memory
 * before they are written, while the other document format is written through PrintDocument.
 */
#include "plugin/commands/output.h"

#include <algorithm>

#include "plugin/commands/command.h"
#include "plugin/commands/utils.h"
#include "plugin/kubeconfig/yaml_from_json.h"
#include "sdk/common/encoding/control_characters.h"
#include "sdk/common/encoding/printable_ascii.h"

namespace commands {

namespace {

// Keeps a missing flag apart from one given with empty text: "-o=" yields "", which is refused as
// an unknown format, while no -o yields std::nullopt and leaves the default.
std::optional<std::string> valueOf(const cli::Context& c, const cli::Flag& flag) {
    if (!c.Given(flag)) return std::nullopt;
    return c.String(flag);
}

// The view borrows the string inside the optional, so that optional must outlive it.
std::optional<std::string_view> view(const std::optional<std::string>& text) {
    return text ? std::optional<std::string_view>(*text) : std::nullopt;
}

// A name list is written in blocks of about this size.
constexpr std::size_t NameBlock = 64 * 1024;

}  // namespace

Result<Output> ChooseOutput(const cli::Context& c) {
    const std::optional<std::string> output = valueOf(c, OutputFlag);
    const std::optional<std::string> shortOutput = valueOf(c, OutputShortFlag);
    return ChooseOutput(view(output), view(shortOutput), c.Bool(JSONFlag), c.Bool(NoHeadersFlag));
}

void UseChosenOutput(cli::Context& c, Services& services) {
    Result<Output> chosen = ChooseOutput(c);
    // The dereference below relies on FailWithUsage ending the command instead of returning.
    if (!chosen) FailWithUsage(c, services.ui, chosen.error().message);
    services.output = *chosen;
}

// Reads the invocation directly instead of calling ChooseOutput, so it also has an answer for a
// command line that did not parse. Values that were parsed are looked at first, then the raw
// arguments after a usage error.
bool OutputFormatGiven(const cli::Invocation& invocation) {
    using Kind = cli::Invocation::Kind;
    if (invocation.kind != Kind::Run && invocation.kind != Kind::CommandUsage) return false;
    const auto notTable = [](std::string_view format) { return format != "table"; };
    for (const cli::Flag* flag : {&OutputFlag, &OutputShortFlag}) {
        const auto it = invocation.parsed.values.find(std::string(flag->name));
        if (it != invocation.parsed.values.end() && notTable(it->second)) return true;
    }
    if (invocation.kind == Kind::Run) return false;
    // The parser stops at the faulty flag; the format may stand after it.
    const std::vector<std::string>& args = invocation.commandArgs;
    // A bare "--" ends the flags, so an "-o" behind it is a plain argument.
    for (std::size_t i = 0; i < args.size() && args[i] != "--"; ++i) {
        for (std::string_view name : {OutputFlag.name, OutputShortFlag.name}) {
            for (std::string_view dashes : {"-", "--"}) {
                // For "-o=json" the flag text is "-o"; the argument starts with "-o=", and
                // substr(3) leaves "json".
                const std::string flag = std::string(dashes) + std::string(name);
                if (args[i] == flag) {
                    // A flag in last place has no value to compare and counts as naming another
                    // format than table.
                    if (i + 1 >= args.size() || notTable(args[i + 1])) return true;
                } else if (args[i].starts_with(flag + "=") && notTable(std::string_view(args[i]).substr(flag.size() + 1))) {
                    return true;
                }
            }
        }
    }
    return false;
}

std::ostream& RecordsOut(const Services& services) {
    return services.output.Alone() ? services.out : services.ui.Writer();
}

std::unique_ptr<terminal::Table> RecordsTable(const Services& services, std::vector<std::string> headers) {
    const terminal::TableHeaders shown =
        services.output.headers ? terminal::TableHeaders::Shown : terminal::TableHeaders::Hidden;
    // The UI's own table is asked for without a header choice, so a table format with --no-headers
    // is built directly, still on the UI's writer.
    if (!services.output.Alone() && services.output.headers) return services.ui.Table(std::move(headers));
    return terminal::NewPrintableTable(RecordsOut(services), std::move(headers), shown);
}

void RecordDetail(const Services& services, std::string_view label, std::string_view tabs, std::string_view value) {
    if (!services.output.Alone()) return SayDetail(services.ui, label, tabs, value);
    services.out << DetailLine(label, tabs, value) << '\n';
}

void NameLines::Add(std::string_view name) {
    // The usual name is printable ASCII, shown as it is.
    if (encoding::PrintableAsciiRun(name) == name.size()) {
        lines_ += name;
    } else {
        lines_ += encoding::EscapeControlCharacters(name);
    }
    lines_ += '\n';
}

void NameLines::Print(std::ostream& out) const {
    // The last block is cut to what is left: 70000 bytes go out as 65536 and 4464. Without names
    // nothing is written and just the flush remains.
    for (std::size_t at = 0; at < lines_.size(); at += NameBlock) {
        const std::size_t size = std::min(NameBlock, lines_.size() - at);
        out.write(lines_.data() + at, static_cast<std::streamsize>(size));
    }
    out.flush();
}

void PrintName(const Services& services, std::string_view name) {
    NameLines names;
    names.Add(name);
    names.Print(services.out);
}

void PrintRecordsDocument(const Services& services,
                          const std::function<Status(const std::function<void(std::string_view)>& write)>& answer) {
    if (services.output.format != Format::YAML) return PrintDocument(answer(DocumentTo(services.out)), services.out, services.ui);
    // The conversion needs the complete JSON text, so the blocks are joined first. Both failure
    // checks come before the first write to standard output.
    std::string document;
    const Status answered = answer([&document](std::string_view block) { document += block; });
    if (!answered) FailWithError(answered.error(), services.ui);
    Result<std::string> yaml = kubeconfig::YAMLFromJSON(document);
    if (!yaml) FailWithError(yaml.error(), services.ui);
    services.out << *yaml;
    services.out.flush();
}

}  // namespace commands
