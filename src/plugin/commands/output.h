#pragma once

// How a command that shows service records (Writes::RecordsInFormat) writes
// them: the format --json, -o/--output and --no-headers choose, and the
// printers the run functions pick from by that choice.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/commands/cli/app.h"
#include "plugin/commands/cli/context.h"
#include "plugin/commands/output_format.h"
#include "plugin/commands/services.h"
#include "plugin/session/halvo.h"
#include "sdk/common/error.h"
#include "sdk/nubira/terminal/table.h"

namespace commands {

// The same from the flags of a command whose row declares them.
Result<Output> ChooseOutput(const cli::Context& c);

// Sets services.output from the command's flags before the command runs;
// flags that choose no format are a usage error, before anything is sent.
void UseChosenOutput(cli::Context& c, Services& services);

// Whether the command line's -o or --output names a format other than
// table, an unknown one too: standard output is then for the records alone,
// or stays empty. After a flag that cannot be used it counts when it was
// read before the faulty flag or stands after it.
bool OutputFormatGiven(const cli::Invocation& invocation);

// Where the records go: standard output, through the messages' UI in the
// table format, where they come among the messages.
std::ostream& RecordsOut(const Services& services);

// A table of the records, on RecordsOut, with its header line unless
// --no-headers.
std::unique_ptr<terminal::Table> RecordsTable(const Services& services, std::vector<std::string> headers);

// A detail line of one record (SayDetail) on RecordsOut.
void RecordDetail(const Services& services, std::string_view label, std::string_view tabs, std::string_view value);

// The names of a list, one per line with control characters escaped, kept
// until the whole list has been read (a list that fails prints none).
class NameLines {
public:
    void Add(std::string_view name);
    void Print(std::ostream& out) const;

private:
    std::string lines_;
};

// The name of one record as NameLines writes it.
void PrintName(const Services& services, std::string_view name);

// Writes the answer of the read operation as the chosen document (json or
// yaml) to standard output and ends it; a failed answer fails the command
// with nothing on standard output.
void PrintRecordsDocument(const Services& services,
                          const std::function<Status(const std::function<void(std::string_view)>& write)>& answer);

template <class Read>
void PrintRecordsDocument(const Services& services, session::HalvoEndpoint& endpoint, Read read) {
    PrintRecordsDocument(services, [&](const std::function<void(std::string_view)>& write) {
        return endpoint.Answer(read, write);
    });
}

}  // namespace commands
