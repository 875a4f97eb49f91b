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
    terminal::PackedLines packed;
    for (const Line& line : lines) {
        const std::vector<std::string_view> cells(line.cells.begin(), line.cells.end());
        packed.add(cells, line.widths);
    }
    std::vector<Line> out;
    packed.drain([&](std::span<const std::string> cells, std::span<const std::size_t> widths) {
        out.push_back({{cells.begin(), cells.end()}, {widths.begin(), widths.end()}});
    });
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
    };
    EXPECT_EQ(roundTrip(lines), lines);
}

TEST(PackedLines, DrainingForgetsTheLines) {
    terminal::PackedLines packed;
    const std::vector<std::string_view> cells = {"a", "b"};
    const std::vector<std::size_t> widths = {1, 1};
    packed.add(cells, widths);
    int seen = 0;
    packed.drain([&](std::span<const std::string>, std::span<const std::size_t>) { ++seen; });
    packed.drain([&](std::span<const std::string>, std::span<const std::size_t>) { ++seen; });
    EXPECT_EQ(seen, 1);
    // A line added after draining is not told apart from one already gone.
    packed.add(cells, widths);
    std::vector<std::string> again;
    packed.drain([&](std::span<const std::string> c, std::span<const std::size_t>) { again.assign(c.begin(), c.end()); });
    EXPECT_EQ(again, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
