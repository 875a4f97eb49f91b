/*
 * Covers the decision whether to colour, the wrapping of text in bold sequences and the removal of
 * sequences. The decision tests are tables that pass the setting, the terminal flag and the
 * NO_COLOR value straight to ColorsEnabled. The Colorize tests depend instead on the switch that
 * SetColorsEnabled leaves behind, so each sets it before the calls it governs.
 */
#include "sdk/nubira/terminal/color.h"

#include <gtest/gtest.h>

namespace {

// Words other than exact "true" and "false" fall back to the terminal flag. Their rows pair each
// word with the opposite flag, so a looser match would fail: "TRUE" when piped must stay false,
// "FALSE" on a terminal must stay true.
TEST(ColorDecision, OnlyExactTrueAndFalseOverrideTheTerminal) {
    struct Case {
        const char* setting;  // null: unset
        bool terminal;
        bool want;
    };
    const Case cases[] = {
        {"false", true, false}, {"true", false, true},   {nullptr, false, false}, {nullptr, true, true},
        {"TRUE", false, false}, {"True", false, false},  {"1", false, false},     {"yes", false, false},
        {"", false, false},     {"FALSE", true, true},   {"0", true, true},       {" true", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting ? c.setting : "(unset)") + (c.terminal ? " on a terminal" : " piped"));
        EXPECT_EQ(terminal::ColorsEnabled(c.setting, c.terminal), c.want);
    }
}

// An exact "true" or "false" wins, then a non-empty NO_COLOR, then the terminal flag. "yes" does
// not decide, so NO_COLOR=1 still turns colours off.
TEST(ColorDecision, NoColorTurnsColoursOffUnlessNubiraColorDecides) {
    struct Case {
        const char* setting;  // NUBIRA_COLOR; null: unset
        const char* noColor;  // NO_COLOR; null: unset
        bool want;
    };
    const Case cases[] = {
        {nullptr, "1", false},   {nullptr, "anything", false}, {nullptr, "", true},      {"yes", "1", false},
        {"true", "1", true},     {"false", nullptr, false},    {"false", "", false},     {nullptr, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("NUBIRA_COLOR=") + (c.setting ? c.setting : "(unset)") +
                     " NO_COLOR=" + (c.noColor ? c.noColor : "(unset)"));
        // The terminal flag is fixed at true, so a false result must come from one of the two
        // variables.
        EXPECT_EQ(terminal::ColorsEnabled(c.setting, true, c.noColor), c.want);
    }
}

TEST(Colorize, WrapsInBoldSequenceOnlyWhenColoursAreOn) {
    terminal::SetColorsEnabled(true);
    EXPECT_EQ(terminal::FailureColor("FAILED"), "\x1b[1;31mFAILED\x1b[0m");
    EXPECT_EQ(terminal::SuccessColor("OK"), "\x1b[1;32mOK\x1b[0m");
    EXPECT_EQ(terminal::HeaderColor("h"), "\x1b[1;38mh\x1b[0m");
    EXPECT_EQ(terminal::CommandColor("c"), "\x1b[1;33mc\x1b[0m");
    EXPECT_EQ(terminal::EntityNameColor("e"), "\x1b[1;36me\x1b[0m");
    EXPECT_EQ(terminal::PromptColor(">"), "\x1b[1;36m>\x1b[0m");
    EXPECT_EQ(terminal::TableContentHeaderColor("t"), "\x1b[1;36mt\x1b[0m");
    // Text is never interpreted: percent signs and braces pass unchanged.
    EXPECT_EQ(terminal::ColorizeBold("100% {{.x}}", 36), "\x1b[1;36m100% {{.x}}\x1b[0m");

    terminal::SetColorsEnabled(false);
    EXPECT_EQ(terminal::FailureColor("FAILED"), "FAILED");
    EXPECT_EQ(terminal::ColorizeBold("100%", 31), "100%");
}

// A highlighted name is text from elsewhere: its control characters are
// shown escaped, inside the colour's own sequences.
TEST(Colorize, ShowsControlCharactersOfTheTextEscaped) {
    terminal::SetColorsEnabled(true);
    EXPECT_EQ(terminal::EntityNameColor("evil\x1b]0;owned\x07\x1b[2J"),
              "\x1b[1;36mevil\\u001b]0;owned\\u0007\\u001b[2J\x1b[0m");
    terminal::SetColorsEnabled(false);
    EXPECT_EQ(terminal::EntityNameColor("a\nb\x1b[0m"), "a\\u000ab\\u001b[0m");
}

// The sequences removed here have at most two parameters of one or two digits and end in m, K or
// |. An escape that starts no such sequence stays, and the one right after it must still be
// recognised.
TEST(Decolorize, RemovesExactlyThePatternsSequences) {
    struct Case {
        const char* name;
        std::string in, want;
    };
    // One literal is split before "1m" because a hex escape takes in every hex digit that follows
    // it.
    const Case cases[] = {
        {"bold cyan and reset", "\x1b[1;36mname\x1b[0m", "name"},
        {"erase line", "a\x1b[Kb", "ab"},
        {"bare final m", "a\x1b[mb", "ab"},
        {"vertical bar final", "a\x1b[|b", "ab"},
        {"two-digit pairs", "\x1b[10;20mx", "x"},
        {"three parameters stay", "\x1b[38;5;10mx", "\x1b[38;5;10mx"},
        {"three-digit parameter stays", "\x1b[100mx", "\x1b[100mx"},
        {"other final stays", "\x1b[2Jx", "\x1b[2Jx"},
        {"lone escape at the end", "x\x1b", "x\x1b"},
        {"escape without bracket", "\x1b" "1m", "\x1b" "1m"},
        {"sequence cut short", "x\x1b[1;", "x\x1b[1;"},
        {"no sequences", "plain text 100%", "plain text 100%"},
        {"adjacent sequences", "\x1b[1m\x1b[0m\x1b[Kz", "z"},
        {"escape before a sequence", "\x1b\x1b[0mz", "\x1bz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(terminal::Decolorize(c.in), c.want);
    }
}

}  // namespace
