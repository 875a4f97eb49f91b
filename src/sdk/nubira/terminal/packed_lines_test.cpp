#include "sdk/nubira/terminal/packed_lines.h"

#include <gtest/gtest.h>

namespace {

struct Line {
    std::vector<std::string> cells;
    std::vector<std::size_t> widths;
    bool operator==(const Line&) const = default;
};

// What comes out of packing the lines: every cell and width as it went in.
std::vector<Line> roundTrip(const std::vector<Line>& lines) {
    terminal::detail::PackedLines packed;
    for (const Line& line : lines) {
        const std::vector<std::string_view> cells(line.cells.begin(), line.cells.end());
        packed.Add(cells, line.widths);
    }
    std::vector<Line> out;
    terminal::detail::PackedLines::Line line;
    while (packed.Take(line)) {
        out.push_back({{line.cells.begin(), line.cells.end()}, {line.widths.begin(), line.widths.end()}});
        std::size_t bytes = 0;
        for (std::string_view cell : line.cells) bytes += cell.size();
        EXPECT_EQ(line.bytes, bytes);
    }
    return out;
}

TEST(PackedLines, GivesBackEveryCellAndWidth) {
    const std::string big(200 * 1024, 'x');  // larger than a block
    const std::vector<Line> lines = {
        {{"cluster-9", "87992566b6cd7e628e9f35917d42dcda", "normal", ""}, {9, 32, 6, 0}},
        // Shared prefixes of every length, hexadecimal of odd length, digits
        // that only look hexadecimal, a cell shorter than the one above.
        {{"cluster-10", "87992566b6cd7e628e9f35917d42dcdb", "norm", "0"}, {10, 32, 4, 1}},
        {{"cluster-100", "8799", "ABCDEF", "0abc1"}, {11, 4, 6, 5}},
        {{"cluster-100", "8799", "ABCDEF", "0abc1"}, {11, 4, 6, 5}},
        // Fewer cells, then more than ever before.
        {{"Jürgen"}, {6}},
        {{"山田", "\\u001b", "a", "b", "c"}, {4, 6, 1, 1, 1}},
        {{big, big + "y"}, {big.size(), big.size() + 1}},
        {{}, {}},
        {{"after", "the", "big", "ones"}, {5, 3, 3, 4}},
        // Digits packed in blocks, and text that only looks like digits.
        {{"0123456789abcdef0123456789abcdef", "0123456789abcdef0", "01234567", "012345678g"}, {32, 17, 8, 10}},
        {{"0123456789abcdef0123456789abcdeF", "0123456789abcdef", "0123456789abcde\x7f", "ffffffff"}, {32, 16, 16, 8}},
    };
    EXPECT_EQ(roundTrip(lines), lines);
}

// A plain line is taken only when every byte of it is printable ASCII,
// also the bytes a cell shares with a cell above that was not plain.
TEST(PackedLines, PlainLinesArePrintableAsciiOnly) {
    terminal::detail::PackedLines packed;
    const std::vector<std::size_t> widths = {6, 6};
    packed.Add(std::vector<std::string_view>{"J\xc3\xbcrgen", "ab\ncd"}, widths);
    struct Case {
        std::vector<std::string_view> cells;
        bool plain;
    };
    const std::vector<Case> cases = {
        {{"J\xc3\xbcrgen2", "ab"}, false},  // shares the non-ASCII bytes above
        {{"Jurgen", "ab\ncd2"}, false},      // shares the line break above
        {{"Jurgen", "ab"}, true},
        {{"Jurgen2", "ab\x7f"}, false},
        {{"Jurgen3", "a\x1f"}, false},
        {{"Jurgen4", "ab~ 0123456789abcdef!"}, true},
        {{"Jurgen4", "ab~ 0123456789abcdef!\x80"}, false},
        {{"", "ab~ 0123456789abcdef!\t"}, false},
        {{"", ""}, true},
    };
    std::vector<std::vector<std::string_view>> added;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.cells));
        EXPECT_EQ(packed.AddPlain(c.cells), c.plain);
        if (c.plain) added.push_back(c.cells);
    }
    terminal::detail::PackedLines::Line line;
    ASSERT_TRUE(packed.Take(line));
    for (const auto& cells : added) {
        ASSERT_TRUE(packed.Take(line));
        EXPECT_EQ(std::vector<std::string_view>(line.cells.begin(), line.cells.end()), cells);
        std::vector<std::size_t> sizes;
        for (std::string_view cell : cells) sizes.push_back(cell.size());
        EXPECT_EQ(std::vector<std::size_t>(line.widths.begin(), line.widths.end()), sizes);
    }
    EXPECT_FALSE(packed.Take(line));
}

TEST(PackedLines, ReadingToTheEndForgetsTheLines) {
    terminal::detail::PackedLines packed;
    const std::vector<std::string_view> cells = {"a", "b"};
    const std::vector<std::size_t> widths = {1, 1};
    packed.Add(cells, widths);
    terminal::detail::PackedLines::Line line;
    ASSERT_TRUE(packed.Take(line));
    EXPECT_FALSE(packed.Take(line));
    EXPECT_FALSE(packed.Take(line));
    // A line added after that is not told apart from one already gone.
    packed.Add(cells, widths);
    ASSERT_TRUE(packed.Take(line));
    EXPECT_EQ(std::vector<std::string_view>(line.cells.begin(), line.cells.end()), cells);
    EXPECT_FALSE(packed.Take(line));
}

TEST(PackedLines, LinesAddedWhileReadingFollow) {
    terminal::detail::PackedLines packed;
    const std::vector<std::size_t> widths = {3};
    packed.Add(std::vector<std::string_view>{"abc"}, widths);
    terminal::detail::PackedLines::Line line;
    ASSERT_TRUE(packed.Take(line));
    packed.Add(std::vector<std::string_view>{"abd"}, widths);
    ASSERT_TRUE(packed.Take(line));
    EXPECT_EQ(line.cells[0], "abd");
    EXPECT_FALSE(packed.Take(line));
}

}  // namespace
