#pragma once

// Left-aligned text columns. Rows are added one by one and printed with
// Print; column widths count visible characters only and only ever grow.
// This is all a command needs of a table: how rows are kept until they are
// printed is the printer's own business (printable_table.h).

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// Whether a table prints its header line. Hidden headers leave the rows
// alone, as wide as their cells, for scripts.
enum class TableHeaders : unsigned char { Shown, Hidden };

// A table printer writing to writer (not owned), with these column headers.
std::unique_ptr<Table> NewPrintableTable(std::ostream& writer, std::vector<std::string> headers,
                                         TableHeaders shown = TableHeaders::Shown);

// Columns a text takes on a terminal: colour sequences take none, a
// character whose UTF-8 form is three bytes long takes two, any other
// character (and any byte that is not valid UTF-8) one.
std::size_t VisibleWidth(std::string_view text);

}  // namespace terminal
