#pragma once

// The table printer's layout written plainly, as the oracle of the fast one:
// rows kept as lists of strings, widths measured at Print, lines built by
// concatenation. Slow and obviously right, never used outside fuzz targets.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace reference {

class TablePrinter {
public:
    explicit TablePrinter(std::vector<std::string> headers);

    // Adds a row; a cell holding line breaks spreads over several lines.
    void Add(std::span<const std::string_view> cells);
    // Appends the header line (first call only) and the rows added since the
    // previous call to out.
    void Print(std::string& out);

private:
    std::vector<std::string> headers_;
    bool headerPrinted_ = false;
    std::vector<std::size_t> maxSizes_;
    std::vector<std::vector<std::string>> rows_;
};

// Columns text takes: colour sequences none, a character of three UTF-8
// bytes two, any other character or undecodable byte one.
std::size_t VisibleWidth(std::string_view text);

}  // namespace reference
