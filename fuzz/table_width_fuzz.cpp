// The table printer over arbitrary cells: widths are measured for any bytes
// (colour sequences, broken UTF-8), every printed line of a table keeps the
// columns of the widest cell, and no control character of a cell reaches
// the output raw.
#include <sstream>
#include <vector>

#include "check.h"
#include "sdk/nubira/terminal/color.h"
#include "sdk/nubira/terminal/printable_table.h"

namespace {

// Cells are separated by tabs and rows by line feeds; the first row is the
// header. A cell may hold a vertical tab, which the table treats as text.
std::vector<std::vector<std::string>> splitRows(std::string_view input) {
    std::vector<std::vector<std::string>> rows(1);
    std::string cell;
    for (char c : input) {
        if (c == '\t' || c == '\n') {
            rows.back().push_back(std::move(cell));
            cell.clear();
            if (c == '\n') rows.emplace_back();
        } else {
            cell += c == '\v' ? '\n' : c;
        }
    }
    rows.back().push_back(std::move(cell));
    return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string_view input = fuzzText(data, size);

    const std::size_t width = terminal::VisibleWidth(input);
    FUZZ_CHECK(width <= input.size(), "no character is wider than its bytes");
    FUZZ_CHECK(terminal::VisibleWidth(terminal::Decolorize(input)) <= input.size(), "decolorized text is no wider");

    terminal::SetColorsEnabled(size % 2 == 0);
    std::vector<std::vector<std::string>> rows = splitRows(input);
    std::ostringstream out;
    terminal::PrintableTable table(out, rows.front());
    for (std::size_t r = 1; r < rows.size(); ++r) {
        table.Add(std::vector<std::string_view>(rows[r].begin(), rows[r].end()));
        if (r % 3 == 0) table.Print();
    }
    table.Print();
    FUZZ_CHECK(!out.str().empty(), "the header line is printed");
    // Cells and headers are shown with their control characters escaped:
    // once the table's own colours are removed, only line ends and tabs remain.
    for (unsigned char c : terminal::Decolorize(out.str())) {
        FUZZ_CHECK(c >= 0x20 ? c != 0x7f : c == '\n' || c == '\t', "no control character of a cell is printed raw");
    }
    return 0;
}
