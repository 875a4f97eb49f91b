#pragma once

// The lines of a table between their arrival and their printing, kept
// compactly, since a listing can have a hundred thousand rows: each cell as
// the number of leading bytes it shares with the cell above it and the bytes
// that follow (hexadecimal digits two to a byte), in blocks filled one after
// the other. Private to the table printer (printable_table.h): nothing else
// depends on how its lines are kept.

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace terminal::detail {

class PackedLines {
public:
    // Adds a line: its cells and the columns each takes on a terminal.
    void Add(std::span<const std::string_view> cells, std::span<const std::size_t> widths);
    // Adds a line whose cells are printable ASCII only, each as wide as it is
    // long; false, adding nothing, when a cell holds another byte.
    bool AddPlain(std::span<const std::string_view> cells);

    // A line read back. Its cells last until the next call of take; the
    // bytes after each cell can be read up to ReadablePastCells of them.
    static constexpr std::size_t ReadablePastCells = 16;
    struct Line {
        std::span<const std::string_view> cells;
        std::span<const std::size_t> widths;
        std::size_t bytes = 0;  // of all its cells
    };
    // Reads the next line in the order added; false when there is none left,
    // and then the lines are forgotten. Memory goes as the lines are read.
    bool Take(Line& line);

private:
    // The last cell of one column, which the next cell of that column is
    // told apart from. Its buffer only grows.
    class Column {
    public:
        std::string_view Text() const { return {bytes_.get(), size_}; }
        // Whether the text is known to be printable ASCII only.
        bool plain = false;
        void Clear() {
            size_ = 0;
            plain = false;
        }
        // Keeps the first `shared` bytes and makes room for `rest` more;
        // returns where they go.
        char* Keep(std::size_t shared, std::size_t rest);

    private:
        std::unique_ptr<char[]> bytes_;
        std::size_t size_ = 0;
        std::size_t capacity_ = 0;
    };

    struct Block {
        std::unique_ptr<char[]> bytes;
        std::size_t size = 0;
        std::size_t capacity = 0;
    };
    // Writes a line. A plain one, which has no widths, is looked at for
    // bytes other than printable ASCII as it is written, and is not kept when
    // it has one.
    bool write(std::span<const std::string_view> cells, std::span<const std::size_t> widths, bool plain);
    void forget();

    std::vector<Block> blocks_;
    std::vector<Column> above_;
    // Where take reads, and the cells it has read so far, column by column.
    std::size_t readBlock_ = 0;
    std::size_t readAt_ = 0;
    std::vector<Column> read_;
    std::vector<std::string_view> cells_;
    std::vector<std::size_t> widths_;
};

}  // namespace terminal::detail
