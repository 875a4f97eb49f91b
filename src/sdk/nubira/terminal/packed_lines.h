#pragma once

// The lines of a table between their arrival and their printing, kept
// compactly, since a listing can have a hundred thousand rows: each cell as
// the number of leading bytes it shares with the cell above it and the bytes
// that follow (hexadecimal digits two to a byte), in blocks filled one after
// the other.

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace terminal {

class PackedLines {
public:
    // Adds a line: its cells and the columns each takes on a terminal.
    void add(std::span<const std::string_view> cells, std::span<const std::size_t> widths);

    // Hands over every line in the order added, then forgets them; memory
    // goes as the lines are read. The spans last for the call only.
    using Visitor = std::function<void(std::span<const std::string> cells, std::span<const std::size_t> widths)>;
    void drain(const Visitor& each);

private:
    struct Block {
        std::unique_ptr<char[]> bytes;
        std::size_t size = 0;
        std::size_t capacity = 0;
    };
    std::vector<Block> blocks_;
    // The cells of the line added last, which the next line is told apart
    // from.
    std::vector<std::string> above_;
};

}  // namespace terminal
