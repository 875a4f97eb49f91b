/*
 * Lays out a table in two passes. Add escapes the cells and turns one row of cells into as many
 * stored lines as its tallest cell needs; Print first measures the stored lines and the headers,
 * then appends padded text and drops the lines. Column widths and the header flag outlive a Print,
 * so later calls continue the same table and its columns can widen but not shrink.
 */
#include "reference/table_printer.h"

#include <algorithm>

#include "sdk/common/encoding/control_characters.h"
#include "sdk/common/encoding/utf8.h"
#include "sdk/nubira/terminal/color.h"

namespace reference {

std::size_t VisibleWidth(std::string_view text) {
    const std::string plain = terminal::Decolorize(text);
    std::size_t width = 0;
    for (std::size_t i = 0; i < plain.size();) {
        const std::size_t length = encoding::DecodeUtf8(plain, i).length;
        // Only a three-byte character counts as two columns; one of four bytes counts as one.
        width += length == 3 ? 2 : 1;
        // The step is at least one byte, so the loop ends even if a decoded length is 0.
        i += std::max<std::size_t>(length, 1);
    }
    return width;
}

// The widths are sized from the member headers_, not the moved-from parameter, which relies on
// headers_ being declared before maxSizes_.
TablePrinter::TablePrinter(std::vector<std::string> headers)
    : headers_(std::move(headers)), maxSizes_(headers_.size(), 0) {
    // Headers and cells are shown with their control characters escaped.
    for (std::string& header : headers_) header = encoding::EscapeControlCharacters(header);
}

void TablePrinter::Add(std::span<const std::string_view> cells) {
    std::vector<std::vector<std::string>> lines;
    std::size_t height = 0;
    for (std::string_view cell : cells) {
        std::vector<std::string>& split = lines.emplace_back();
        std::size_t from = 0;
        for (;;) {
            const std::size_t newline = cell.find('\n', from);
            // For the last piece newline is npos; the count is then huge and substr cuts it at the
            // end of the cell.
            split.push_back(encoding::EscapeControlCharacters(cell.substr(from, newline - from)));
            if (newline == std::string_view::npos) break;
            from = newline + 1;
        }
        height = std::max(height, split.size());
    }
    // A row of no cells has height 0 and stores nothing, while an empty cell still gives one line.
    for (std::size_t i = 0; i < height; ++i) {
        std::vector<std::string>& row = rows_.emplace_back();
        for (const auto& split : lines) row.push_back(i < split.size() ? split[i] : std::string());
    }
}

void TablePrinter::Print(std::string& out) {
    for (const auto& row : rows_) {
        for (std::size_t c = 0; c < row.size() && c < maxSizes_.size(); ++c) {
            maxSizes_[c] = std::max(maxSizes_[c], VisibleWidth(row[c]));
        }
    }
    for (std::size_t c = 0; c < headers_.size(); ++c) maxSizes_[c] = std::max(maxSizes_[c], VisibleWidth(headers_[c]));

    // Every cell is followed by three spaces; all but the last column (and
    // those beyond it) are first filled to their width.
    const auto layout = [this](const std::string& shown, std::string_view text, std::size_t column) {
        std::string cell = shown;
        // The fill is counted from the uncoloured text: in a column of width 5, a text of width 2
        // gets 3 spaces here and 3 more below. The subtraction cannot wrap, because the widths
        // were raised to cover these same texts above.
        if (column + 1 < headers_.size()) cell.append(maxSizes_[column] - VisibleWidth(text), ' ');
        return cell + "   ";
    };
    if (!headerPrinted_) {
        for (std::size_t c = 0; c < headers_.size(); ++c) out += layout(terminal::HeaderColor(headers_[c]), headers_[c], c);
        out += '\n';
        headerPrinted_ = true;
    }
    for (const auto& row : rows_) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            out += layout(c == 0 ? terminal::TableContentHeaderColor(row[c]) : row[c], row[c], c);
        }
        out += '\n';
    }
    rows_.clear();
}

}  // namespace reference
