// The table printer against its plain reference: for any headers, cells
// (broken UTF-8, control characters, colour sequences, line breaks, rows
// shorter or longer than the headers) and any order of Add and Print, both
// write the same bytes.
#include <sstream>
#include <string>
#include <vector>

#include "check.h"
#include "reference/table_printer.h"
#include "sdk/nubira/terminal/color.h"
#include "sdk/nubira/terminal/printable_table.h"

namespace {

// The first byte chooses colours (its lowest bit); the rest is the table.
// Rows are separated by line feeds and cells by tabs, and the first row is
// the header. A vertical tab in a cell stands for a line break; a row that
// is only a form feed is a call of Print, one that is only 0x1F a row of no
// cells.
struct Step {
    enum Kind { Add, Print } kind;
    std::vector<std::string> cells;
};

std::vector<Step> steps(std::string_view input) {
    std::vector<Step> all(1);
    std::string cell;
    const auto endRow = [&all, &cell] {
        Step& row = all.back();
        row.cells.push_back(std::move(cell));
        cell.clear();
        if (row.cells.size() != 1) return;
        if (row.cells[0] == "\f") row = {Step::Print, {}};
        else if (row.cells[0] == "\x1f") row.cells.clear();
    };
    for (char c : input) {
        if (c == '\t') {
            all.back().cells.push_back(std::move(cell));
            cell.clear();
        } else if (c == '\n') {
            endRow();
            all.emplace_back();
        } else {
            cell += c == '\v' ? '\n' : c;
        }
    }
    endRow();
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    if (size == 0) return 0;
    terminal::SetColorsEnabled((data[0] & 1) != 0);
    const std::vector<Step> table = steps(fuzzText(data + 1, size - 1));

    const std::vector<std::string>& headers = table.front().cells;
    std::ostringstream fast;
    terminal::PrintableTable printer(fast, headers);
    reference::TablePrinter plain(headers);
    std::string want;
    for (std::size_t i = 1; i < table.size(); ++i) {
        const Step& step = table[i];
        if (step.kind == Step::Print) {
            printer.Print();
            plain.Print(want);
            continue;
        }
        const std::vector<std::string_view> cells(step.cells.begin(), step.cells.end());
        printer.Add(cells);
        plain.Add(cells);
    }
    printer.Print();
    plain.Print(want);
    FUZZ_CHECK(fast.str() == want, "the table prints what the plain printer prints");

    // Widths as the table measures them, for any text.
    const std::string_view text = fuzzText(data, size);
    FUZZ_CHECK(terminal::VisibleWidth(text) == reference::VisibleWidth(text), "widths are measured alike");
    return 0;
}
