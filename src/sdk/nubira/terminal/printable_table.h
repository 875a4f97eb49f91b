#pragma once

// The table printer behind Table, for the table's own files, its tests and
// its benchmarks; commands get one through UI::Table or NewPrintableTable.

#include <cstddef>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/nubira/terminal/packed_lines.h"
#include "sdk/nubira/terminal/table.h"

namespace terminal {

class PrintableTable : public Table {
public:
    PrintableTable(std::ostream& writer, std::vector<std::string> headers, TableHeaders shown = TableHeaders::Shown);

    using Table::Add;
    void Add(std::span<const std::string_view> cells) override;
    void Print() override;

private:
    void addLine(std::span<const std::string_view> cells);

    std::ostream& writer_;
    std::vector<std::string> headers_;
    // Hidden headers count as printed, and their widths do not count.
    bool headerPrinted_ = false;
    bool measureHeaders_ = true;
    // Widths of every cell added so far, pending rows included: they only
    // grow, so measuring as rows come in gives what Print would measure.
    std::vector<std::size_t> maxSizes_;
    detail::PackedLines pending_;
    // Scratch of addLine: the cells as shown, their widths, and those that
    // needed escaping.
    std::vector<std::string_view> shown_;
    std::vector<std::size_t> widths_;
    std::vector<std::string> escaped_;
};

}  // namespace terminal
