#include "sdk/nubira/terminal/printable_table.h"

#include <gtest/gtest.h>

#include <sstream>

#include "sdk/nubira/terminal/color.h"

namespace {

std::string printed(const std::vector<std::string>& headers, const std::vector<std::vector<std::string>>& rows) {
    std::ostringstream out;
    terminal::PrintableTable table(out, headers);
    for (const auto& row : rows) table.Add(std::vector<std::string_view>(row.begin(), row.end()));
    table.Print();
    return out.str();
}

TEST(Table, ColumnsFillToTheWidestCellExceptTheLast) {
    terminal::SetColorsEnabled(false);
    EXPECT_EQ(printed({"ID", "Name"}, {{"a", "long-name"}, {"bbbb", "x"}}),
              "ID     Name   \n"
              "a      long-name   \n"
              "bbbb   x   \n");
}

TEST(Table, ColouredHeadersAndFirstCellsKeepTheLayout) {
    terminal::SetColorsEnabled(true);
    EXPECT_EQ(printed({"ID", "Name"}, {{"a", "long-name"}, {"bbbb", "x"}}),
              "\x1b[1;38mID\x1b[0m     \x1b[1;38mName\x1b[0m   \n"
              "\x1b[1;36ma\x1b[0m      long-name   \n"
              "\x1b[1;36mbbbb\x1b[0m   x   \n");
    terminal::SetColorsEnabled(false);
}

TEST(Table, VisibleWidth) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t want;
    };
    const Case cases[] = {
        {"ascii", "abc", 3},
        {"colour sequences take no room", "\x1b[1;36mabc\x1b[0m", 3},
        {"two Chinese characters", "\xe4\xb8\xad\xe6\x96\x87", 4},
        {"two accented Latin letters", "\xc3\xa9\xc3\xa0", 2},
        {"euro sign is three bytes", "\xe2\x82\xac", 2},
        {"emoji is four bytes", "\xf0\x9f\x98\x80", 1},
        {"invalid bytes count one each", "\xff\xfe", 2},
        {"truncated sequence", "\xe4\xb8", 2},
        {"surrogate encoding is invalid", "\xed\xa0\x80", 3},
        {"empty", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(terminal::VisibleWidth(c.text), c.want);
    }
}

TEST(Table, WideCellsAreFilledByVisibleWidth) {
    terminal::SetColorsEnabled(false);
    EXPECT_EQ(printed({"A", "B"}, {{"\xe4\xb8\xad\xe6\x96\x87", "x"}, {"z", "w"}}),
              "A      B   \n"
              "\xe4\xb8\xad\xe6\x96\x87   x   \n"
              "z      w   \n");
}

// A cell that shares its non-ASCII start with the cell above it is measured
// as a whole, like the one above.
TEST(Table, CellsSharingNonAsciiWithTheCellAboveAreMeasured) {
    terminal::SetColorsEnabled(false);
    EXPECT_EQ(printed({"A", "B"}, {{"J\xc3\xbcrgen", "1"}, {"J\xc3\xbcrgen22", "2"}, {"x", "3"}}),
              "A          B   \n"
              "J\xc3\xbcrgen     1   \n"
              "J\xc3\xbcrgen22   2   \n"
              "x          3   \n");
}

// Cells hold names from the service: an escape sequence in one must not
// reach the terminal, and the columns count the escaped form that is shown.
TEST(Table, ControlCharactersInCellsAreShownEscaped) {
    terminal::SetColorsEnabled(true);
    EXPECT_EQ(printed({"Name", "State"}, {{"evil\x1b]0;t\x07", "a\x1b[2Jb"}, {"ok", "\xc2\x9b" "c\tt"}}),
              "\x1b[1;38mName\x1b[0m                   \x1b[1;38mState\x1b[0m   \n"
              "\x1b[1;36mevil\\u001b]0;t\\u0007\x1b[0m   a\\u001b[2Jb   \n"
              "\x1b[1;36mok\x1b[0m                     \\u009bc\tt   \n");
    terminal::SetColorsEnabled(false);
    // Cells are plain text: even a colour sequence in one is shown, not
    // interpreted, and counts with its escaped form.
    EXPECT_EQ(printed({"A", "B"}, {{"\x1b[1;32mok\x1b[0m", "y"}, {"z", "w"}}),
              "A                         B   \n"
              "\\u001b[1;32mok\\u001b[0m   y   \n"
              "z                         w   \n");
}

TEST(Table, MultiLineCellsSpreadOverRows) {
    terminal::SetColorsEnabled(false);
    EXPECT_EQ(printed({"K", "V"}, {{"key", "one\ntwo"}}),
              "K     V   \n"
              "key   one   \n"
              "      two   \n");
    terminal::SetColorsEnabled(true);
    EXPECT_EQ(printed({"K", "V"}, {{"key", "one\ntwo"}}),
              "\x1b[1;38mK\x1b[0m     \x1b[1;38mV\x1b[0m   \n"
              "\x1b[1;36mkey\x1b[0m   one   \n"
              "\x1b[1;36m\x1b[0m      two   \n");
    terminal::SetColorsEnabled(false);
}

TEST(Table, MultiLineCellsKeepTheirSplitAndEscapeTheRest) {
    terminal::SetColorsEnabled(false);
    EXPECT_EQ(printed({"K", "V"}, {{"k\x1b[2J", "one\r\ntwo\x07"}}),
              "K            V   \n"
              "k\\u001b[2J   one\\u000d   \n"
              "             two\\u0007   \n");
}

// Without the header line the rows are as wide as their own cells, with
// colours on too, and a table without rows prints nothing.
TEST(Table, HiddenHeadersLeaveTheRowsAlone) {
    for (const bool colours : {false, true}) {
        SCOPED_TRACE(colours);
        terminal::SetColorsEnabled(colours);
        std::ostringstream out;
        terminal::PrintableTable table(out, {"Identifier", "Name"}, terminal::TableHeaders::Hidden);
        table.Print();
        EXPECT_EQ(out.str(), "");
        table.Add({"a", "long-name"});
        table.Add({"bb", "x"});
        table.Print();
        const std::string first = colours ? "\x1b[1;36ma\x1b[0m" : "a";
        const std::string second = colours ? "\x1b[1;36mbb\x1b[0m" : "bb";
        EXPECT_EQ(out.str(), first + "    long-name   \n" + second + "   x   \n");
    }
    terminal::SetColorsEnabled(false);
}

TEST(Table, EmptyAddsAndRepeatedPrints) {
    terminal::SetColorsEnabled(false);
    std::ostringstream out;
    terminal::PrintableTable table(out, {"ID", "Name"});
    table.Add({});
    table.Print();
    EXPECT_EQ(out.str(), "ID   Name   \n");
    table.Print();
    EXPECT_EQ(out.str(), "ID   Name   \n");

    // Widths grow across calls; earlier rows keep their narrower layout.
    table.Add({"a", "1"});
    table.Print();
    table.Add({"abcdef", "2"});
    table.Print();
    table.Add({"b", "3"});
    table.Print();
    EXPECT_EQ(out.str(),
              "ID   Name   \n"
              "a    1   \n"
              "abcdef   2   \n"
              "b        3   \n");
}

TEST(Table, ManyRowsAndLongCellsComeOutAsAdded) {
    terminal::SetColorsEnabled(false);
    // Enough rows to fill many of the blocks rows are kept in, cells of every
    // length up to several hundred bytes, and a cell larger than a block.
    std::ostringstream out;
    terminal::PrintableTable table(out, {"N", "Text"});
    std::string want = "N     Text   \n";
    for (int i = 0; i < 20000; ++i) {
        const std::string n = std::to_string(i % 1000);
        const std::string text(static_cast<std::size_t>(i % 700), static_cast<char>('a' + i % 26));
        table.Add({n, text});
        want += n + std::string(3 - n.size(), ' ') + "   " + text + "   \n";
    }
    const std::string huge(200000, 'h');
    table.Add({"big", huge});
    want += "big   " + huge + "   \n";
    table.Print();
    EXPECT_TRUE(out.str() == want) << "the output differs from the rows added";
}

TEST(Table, ShortRowsAndExtraCells) {
    terminal::SetColorsEnabled(false);
    // A short row is printed shorter; cells beyond the headers are kept,
    // unfilled, like the last column.
    EXPECT_EQ(printed({"A", "B", "C"}, {{"x"}, {"1", "22", "3", "extra"}}),
              "A   B    C   \n"
              "x   \n"
              "1   22   3   extra   \n");
}

}  // namespace
