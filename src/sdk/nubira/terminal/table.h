#pragma once

// Left-aligned text columns. Rows are added one by one and printed with
// Print; column widths count visible characters only and only ever grow.

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace terminal {

class Table {
public:
    virtual ~Table() = default;
    // Adds one row; a cell holding newlines spreads over several lines. Cells
    // are plain text: control characters in them, colour sequences included,
    // are shown escaped.
    virtual void Add(std::vector<std::string> cells) = 0;
    // Writes the header line (first call only) and the rows added since the
    // previous call.
    virtual void Print() = 0;
};

class PrintableTable : public Table {
public:
    PrintableTable(std::ostream& writer, std::vector<std::string> headers);

    void Add(std::vector<std::string> cells) override;
    void Print() override;

private:
    void appendCell(std::string& line, std::string_view text, std::size_t width, std::size_t column) const;

    std::ostream& writer;
    std::vector<std::string> headers;
    bool headerPrinted = false;
    std::vector<std::size_t> maxSizes;
    std::vector<std::vector<std::string>> rows;
};

// Columns a text takes on a terminal: colour sequences take none, a
// character whose UTF-8 form is three bytes long takes two, any other
// character (and any byte that is not valid UTF-8) one.
std::size_t VisibleWidth(std::string_view text);

}  // namespace terminal
