#include "sdk/nubira/terminal/table.h"

#include <algorithm>

#include "sdk/common/encoding/control_characters.h"
#include "sdk/nubira/terminal/color.h"

namespace terminal {

namespace {

// Length of the valid UTF-8 sequence starting at s[i], or 0 when the byte
// there does not start one.
std::size_t utf8Length(std::string_view s, std::size_t i) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = at(i);
    if (c < 0x80) return 1;
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (i + length > s.size()) return 0;
    if (at(i + 1) < low || at(i + 1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k) {
        if ((at(i + k) & 0xC0) != 0x80) return 0;
    }
    return length;
}

std::size_t widthWithoutColor(std::string_view text) {
    std::size_t width = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t length = utf8Length(text, i);
        width += length == 3 ? 2 : 1;
        i += length == 0 ? 1 : length;
    }
    return width;
}

}  // namespace

std::size_t VisibleWidth(std::string_view text) {
    if (text.find('\x1b') == std::string_view::npos) return widthWithoutColor(text);
    return widthWithoutColor(Decolorize(text));
}

PrintableTable::PrintableTable(std::ostream& writer, std::vector<std::string> headers)
    : writer(writer), headers(std::move(headers)), maxSizes(this->headers.size(), 0) {
    for (std::string& header : this->headers) encoding::EscapeControlCharactersIn(header);
}

// Cells hold names and values from the service: each line of a cell has its
// control characters escaped before it is measured, so that widths count
// what the terminal shows.
void PrintableTable::Add(std::vector<std::string> cells) {
    // A row of single-line cells, the usual kind, is kept as it is.
    const auto multiLine = [](const std::string& c) { return c.find('\n') != std::string::npos; };
    if (!cells.empty() && std::none_of(cells.begin(), cells.end(), multiLine)) {
        for (std::string& cell : cells) encoding::EscapeControlCharactersIn(cell);
        rows.push_back(std::move(cells));
        return;
    }
    std::vector<std::vector<std::string_view>> lines(cells.size());
    std::size_t height = 0;
    for (std::size_t k = 0; k < cells.size(); ++k) {
        std::string_view rest = cells[k];
        for (;;) {
            const std::size_t newline = rest.find('\n');
            lines[k].push_back(rest.substr(0, newline));
            if (newline == std::string_view::npos) break;
            rest.remove_prefix(newline + 1);
        }
        height = std::max(height, lines[k].size());
    }
    for (std::size_t i = 0; i < height; ++i) {
        std::vector<std::string> row;
        row.reserve(cells.size());
        for (const auto& cellLines : lines) {
            row.push_back(encoding::EscapeControlCharacters(i < cellLines.size() ? cellLines[i] : std::string_view()));
        }
        rows.push_back(std::move(row));
    }
}

void PrintableTable::appendCell(std::string& line, std::string_view text, std::size_t width,
                                std::size_t column) const {
    line += text;
    if (column + 1 < headers.size() && maxSizes[column] > width) line.append(maxSizes[column] - width, ' ');
    line += "   ";
}

void PrintableTable::Print() {
    // Widths of the pending cells, row after row, measured once and used
    // for the fill too.
    std::vector<std::size_t> widths;
    std::size_t cells = 0;
    for (const auto& row : rows) cells += row.size();
    widths.reserve(cells);
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            const std::size_t width = VisibleWidth(row[c]);
            widths.push_back(width);
            if (c < maxSizes.size()) maxSizes[c] = std::max(maxSizes[c], width);
        }
    }
    for (std::size_t c = 0; c < headers.size(); ++c) maxSizes[c] = std::max(maxSizes[c], VisibleWidth(headers[c]));

    std::string out;
    constexpr std::size_t flushAt = 64 * 1024;
    if (!headerPrinted) {
        for (std::size_t c = 0; c < headers.size(); ++c) {
            appendCell(out, HeaderColor(headers[c]), VisibleWidth(headers[c]), c);
        }
        out += '\n';
        headerPrinted = true;
    }
    const std::size_t* width = widths.data();
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c, ++width) {
            if (c == 0) appendCell(out, TableContentHeaderColor(row[c]), *width, c);
            else appendCell(out, row[c], *width, c);
        }
        out += '\n';
        if (out.size() >= flushAt) {
            writer.write(out.data(), static_cast<std::streamsize>(out.size()));
            out.clear();
        }
    }
    writer.write(out.data(), static_cast<std::streamsize>(out.size()));
    writer.flush();
    rows.clear();
}

}  // namespace terminal
