#pragma once

// Colours of the terminal output. Whether colour sequences are produced is
// decided once per process (InitColorSupport); every colour function then
// either wraps its text in a bold SGR sequence or returns it unchanged.

#include <string>
#include <string_view>

namespace terminal {

// An ANSI SGR foreground colour code.
using Color = unsigned;

inline constexpr Color Red = 31;
inline constexpr Color Green = 32;
inline constexpr Color Yellow = 33;
inline constexpr Color Magenta = 35;
inline constexpr Color Cyan = 36;
inline constexpr Color Grey = 38;

// Whether standard output is an interactive terminal (tested once).
bool TerminalSupportsColors();

// The colour decision: NUBIRA_COLOR exactly "false" turns colours off,
// exactly "true" turns them on; otherwise NO_COLOR set to any non-empty
// value turns them off (the no-color.org convention); failing both, the
// answer is whether standard output is a terminal. Unset variables are null.
bool ColorsEnabled(const char* nubiraColor, bool terminalSupportsColors, const char* noColor = nullptr);

// Makes the decision from the environment and standard output. Runs by
// itself on the first colour call when start-up has not called it.
void InitColorSupport();
// Fixes the mode directly; for tests and tools.
void SetColorsEnabled(bool enabled);
bool ColorsOn();

// The text, its control characters escaped (it is mostly a name or value
// from elsewhere), wrapped in the colour when colours are on.
std::string ColorizeBold(std::string_view text, Color color);

std::string HeaderColor(std::string_view text);
std::string CommandColor(std::string_view text);
std::string FailureColor(std::string_view text);
std::string SuccessColor(std::string_view text);
std::string EntityNameColor(std::string_view text);
std::string PromptColor(std::string_view text);
std::string TableContentHeaderColor(std::string_view text);
// The sequences that put text in a colour and end it; both empty when
// colours are off.
struct ColorSequences {
    std::string start;
    std::string end;
};
// Those of TableContentHeaderColor, for table cells (escaped when they were
// added).
ColorSequences TableContentHeaderSequences();

// Removes every colour or erase sequence: escape, "[", an optional one or two
// digit parameter optionally followed by ";" and one or two digits, and one
// of "m", "|" or "K".
std::string Decolorize(std::string_view text);

}  // namespace terminal
