#pragma once

// Left-aligned text columns. Rows are added one by one and printed with
// Print; column widths count visible characters only and only ever grow.

#include <cstddef>
#include <initializer_list>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/nubira/terminal/packed_lines.h"

namespace terminal {

class Table {
public:
    virtual ~Table() = default;
    // Adds one row; a cell holding newlines spreads over several lines. Cells
    // are plain text: control characters in them, colour sequences included,
    // are shown escaped. The texts are copied.
    virtual void Add(std::span<const std::string_view> cells) = 0;
    void Add(std::initializer_list<std::string_view> cells) { Add(std::span(cells.begin(), cells.size())); }
    // Writes the header line (first call only) and the rows added since the
    // previous call.
    virtual void Print() = 0;
};

class PrintableTable : public Table {
public:
    PrintableTable(std::ostream& writer, std::vector<std::string> headers);

    using Table::Add;
    void Add(std::span<const std::string_view> cells) override;
    void Print() override;

private:
    void addLine(std::span<const std::string_view> cells);

    std::ostream& writer;
    std::vector<std::string> headers;
    bool headerPrinted = false;
    // Widths of every cell added so far, pending rows included: they only
    // grow, so measuring as rows come in gives what Print would measure.
    std::vector<std::size_t> maxSizes;
    PackedLines pending;
    // Scratch of addLine: the cells as shown, their widths, and those that
    // needed escaping.
    std::vector<std::string_view> shown;
    std::vector<std::size_t> widths;
    std::vector<std::string> escaped;
};

// Columns a text takes on a terminal: colour sequences take none, a
// character whose UTF-8 form is three bytes long takes two, any other
// character (and any byte that is not valid UTF-8) one.
std::size_t VisibleWidth(std::string_view text);

}  // namespace terminal
