/*
 * Decides once whether output is coloured, wraps text in bold colour sequences, and strips such
 * sequences again. The decision lives in one variable for the whole process: the first ColorsOn
 * call settles it from the environment and standard output, unless SetColorsEnabled has fixed it
 * already. The functions named by role all go through ColorizeBold, which escapes the text before
 * adding colour. Decolorize works on the text alone and ignores the mode.
 */
#include "sdk/nubira/terminal/color.h"

#include <cstring>
#include <optional>
#include <string>

#include "sdk/common/encoding/control_characters.h"
#include "sdk/common/platform/environment.h"
#include "sdk/common/platform/terminal.h"

namespace terminal {

namespace {

// Undecided is kept apart from Off so that a decision against colours is not made again on each
// call.
enum class Mode { Undecided, Off, On };
Mode mode = Mode::Undecided;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the colour sequence starting at text[i], or 0 when none does.
std::size_t sequenceLength(std::string_view text, std::size_t i) {
    // The shortest sequence has three characters: escape, "[" and a final one.
    if (i + 2 >= text.size() || text[i] != '\x1b' || text[i + 1] != '[') return 0;
    const auto finalAt = [&](std::size_t p) {
        return p < text.size() && (text[p] == 'm' || text[p] == '|' || text[p] == 'K');
    };
    // Counts two digits at most, so a parameter of three digits such as "\x1b[123m" matches
    // nothing and stays in the text.
    const auto digitsAt = [&](std::size_t p) {
        std::size_t n = 0;
        while (n < 2 && p + n < text.size() && isDigit(text[p + n])) ++n;
        return n;
    };
    const std::size_t start = i + 2;
    // Every way the optional parameter part can end; at most one of them is
    // followed by a final character, because digits and ";" are not finals.
    for (std::size_t first = digitsAt(start); first > 0; --first) {
        const std::size_t afterFirst = start + first;
        if (afterFirst < text.size() && text[afterFirst] == ';') {
            for (std::size_t second = digitsAt(afterFirst + 1); second > 0; --second) {
                // For "\x1b[1;36m" at i = 0, afterFirst is 3 and second is 2, so the final
                // character is at 6 and the length is 7.
                if (finalAt(afterFirst + 1 + second)) return afterFirst + 2 + second - i;
            }
        }
        if (finalAt(afterFirst)) return afterFirst + 1 - i;
    }
    // The form without parameters, such as "\x1b[K".
    if (finalAt(start)) return start + 1 - i;
    return 0;
}

}  // namespace

bool TerminalSupportsColors() {
    static const bool supported = platform::IsTerminal(platform::StdoutFd);
    return supported;
}

bool ColorsEnabled(const char* nubiraColor, bool terminalSupportsColors, const char* noColor) {
    if (nubiraColor != nullptr && std::strcmp(nubiraColor, "false") == 0) return false;
    // Tested before NO_COLOR, so an explicit "true" wins over it. Other spellings such as "TRUE"
    // fall through to the later rules.
    if (nubiraColor != nullptr && std::strcmp(nubiraColor, "true") == 0) return true;
    if (noColor != nullptr && *noColor != '\0') return false;
    return terminalSupportsColors;
}

void InitColorSupport() {
    // Also preserves a mode that SetColorsEnabled set earlier.
    if (mode != Mode::Undecided) return;
    // Both strings stay in locals because ColorsEnabled receives pointers into them.
    const std::optional<std::string> setting = platform::GetEnvironment("NUBIRA_COLOR");
    const std::optional<std::string> noColor = platform::GetEnvironment("NO_COLOR");
    mode = ColorsEnabled(setting ? setting->c_str() : nullptr, TerminalSupportsColors(),
                         noColor ? noColor->c_str() : nullptr)
               ? Mode::On
               : Mode::Off;
}

void SetColorsEnabled(bool enabled) { mode = enabled ? Mode::On : Mode::Off; }

bool ColorsOn() {
    InitColorSupport();
    return mode == Mode::On;
}

namespace {

ColorSequences boldSequences(Color color) {
    if (!ColorsOn()) return {};
    // Red gives "\x1b[1;31m"; the closing sequence resets all attributes, bold included.
    return {"\x1b[1;" + std::to_string(color) + "m", "\x1b[0m"};
}

}  // namespace

std::string ColorizeBold(std::string_view text, Color color) {
    // Escaping must come first, or it would also escape the colour sequences added below. It
    // applies with colours off too.
    std::string shown = encoding::EscapeControlCharacters(text);
    if (!ColorsOn()) return shown;
    const ColorSequences sequences = boldSequences(color);
    return sequences.start + shown + sequences.end;
}

std::string HeaderColor(std::string_view text) { return ColorizeBold(text, Grey); }
std::string CommandColor(std::string_view text) { return ColorizeBold(text, Yellow); }
std::string FailureColor(std::string_view text) { return ColorizeBold(text, Red); }
std::string SuccessColor(std::string_view text) { return ColorizeBold(text, Green); }
// Entity names, prompts and table headers share cyan; to recolour one role, change its function
// rather than the constant.
std::string EntityNameColor(std::string_view text) { return ColorizeBold(text, Cyan); }
std::string PromptColor(std::string_view text) { return ColorizeBold(text, Cyan); }
std::string TableContentHeaderColor(std::string_view text) { return ColorizeBold(text, Cyan); }
ColorSequences TableContentHeaderSequences() { return boldSequences(Cyan); }

std::string Decolorize(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t escape = text.find('\x1b', i);
        if (escape == std::string_view::npos) break;
        const std::size_t length = sequenceLength(text, escape);
        // An escape that starts no colour sequence is copied and stepped over, so the loop always
        // advances. In "a\x1b[31mb" the length is 5: "a" is copied and i moves to 6.
        out.append(text, i, escape - i + (length == 0 ? 1 : 0));
        i = escape + (length == 0 ? 1 : length);
    }
    // Copies what follows the last escape, or the whole text when it has none.
    out.append(text.substr(i));
    return out;
}

}  // namespace terminal
