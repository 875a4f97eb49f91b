/*
 * Reduces the output flags to one Output value or an error text for the user, without any input or
 * output of its own. The checks build on each other: the two format flags must agree, the name
 * must be known, and --json must fit the result.
 */
#include "plugin/commands/output_format.h"

#include <string>

namespace commands {

namespace {

constexpr std::string_view FormatNames = "table, wide, json, yaml or name";

// Names match exactly and with case, so "YAML" and "" both give std::nullopt.
std::optional<Format> formatNamed(std::string_view name) {
    if (name == "table") return Format::Table;
    if (name == "wide") return Format::Wide;
    if (name == "json") return Format::JSON;
    if (name == "yaml") return Format::YAML;
    if (name == "name") return Format::Name;
    return std::nullopt;
}

}  // namespace

Result<Output> ChooseOutput(std::optional<std::string_view> output, std::optional<std::string_view> shortOutput,
                            bool json, bool noHeaders) {
    // Compares the texts before either is looked up, so two different unknown names are reported
    // as a conflict.
    if (output && shortOutput && *output != *shortOutput) {
        return Fail("-o " + std::string(*shortOutput) + " and --output " + std::string(*output) +
                    " name two formats: use one of " + std::string(FormatNames));
    }
    Output chosen;
    chosen.headers = !noHeaders;
    if (const std::optional<std::string_view> name = output ? output : shortOutput) {
        const std::optional<Format> format = formatNamed(*name);
        if (!format) return Fail("Unknown output format \"" + std::string(*name) + "\": use " + std::string(FormatNames));
        chosen.format = *format;
    }
    // --json is the json format; with another one it is a contradiction.
    if (json) {
        // The format is still Table when no format flag was given. Asking for the flags as well
        // lets a plain --json through but refuses "--json -o table".
        if (chosen.format != Format::JSON && (output || shortOutput)) {
            return Fail("--json and the output format " + std::string(output ? *output : *shortOutput) +
                        " contradict each other: use one of them");
        }
        chosen.format = Format::JSON;
    }
    return chosen;
}

}  // namespace commands
