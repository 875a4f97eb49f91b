#include "sdk/nubira/terminal/table.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "sdk/common/encoding/control_characters.h"
#include "sdk/common/encoding/utf8.h"
#include "sdk/nubira/terminal/color.h"

namespace terminal {

namespace {

std::size_t widthWithoutColor(std::string_view text) {
    std::size_t width = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        // Runs of ASCII, the usual text, are counted eight bytes at a time.
        if (i + 8 <= text.size()) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + i, 8);
            if ((word & 0x8080808080808080) == 0) {
                width += 8;
                i += 8;
                continue;
            }
        }
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++width;
            ++i;
            continue;
        }
        const std::size_t length = encoding::decodeUtf8(text, i).length;
        width += length == 3 ? 2 : 1;
        i += length == 0 ? 1 : length;
    }
    return width;
}

// How many leading bytes of text are printable ASCII (0x20 to 0x7E), found
// eight bytes at a time up to the first word that holds another byte.
std::size_t printableAsciiRun(std::string_view text) {
    constexpr std::uint64_t ones = 0x0101010101010101, high = 0x8080808080808080;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        // Bytes below 0x20, and bytes from 0x7F on.
        if ((((word - ones * 0x20) & ~word) | ((word + ones) | word)) & high) break;
    }
    while (i < text.size() && static_cast<unsigned char>(text[i]) - 0x20u < 0x5Fu) ++i;
    return i;
}

// Whether every byte of text is printable ASCII: such a text holds no line
// break and nothing to escape, and is as wide as it is long.
bool printableAscii(std::string_view text) { return printableAsciiRun(text) == text.size(); }

// Whether text has a byte that may start a control character: below 0x20,
// 0x7F, or 0xC2 (which starts U+0080..U+009F).
bool mayHoldControls(std::string_view text) {
    return std::any_of(text.begin() + static_cast<std::ptrdiff_t>(printableAsciiRun(text)), text.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c < 0x20 || c == 0x7F || c == 0xC2;
    });
}

// Output is written in blocks of about this size.
constexpr std::size_t flushAt = 64 * 1024;

}  // namespace

std::size_t VisibleWidth(std::string_view text) {
    if (text.find('\x1b') == std::string_view::npos) return widthWithoutColor(text);
    return widthWithoutColor(Decolorize(text));
}

PrintableTable::PrintableTable(std::ostream& writer, std::vector<std::string> headers)
    : writer(writer), headers(std::move(headers)), maxSizes(this->headers.size(), 0) {
    for (std::string& header : this->headers) encoding::EscapeControlCharactersIn(header);
}

void PrintableTable::Add(std::span<const std::string_view> cells) {
    // The usual row: printable ASCII only, kept as it is.
    if (!cells.empty() && std::all_of(cells.begin(), cells.end(), printableAscii)) {
        widths.resize(cells.size());
        for (std::size_t c = 0; c < cells.size(); ++c) {
            widths[c] = cells[c].size();
            if (c < maxSizes.size()) maxSizes[c] = std::max(maxSizes[c], widths[c]);
        }
        return pending.add(cells, widths);
    }
    // A row of single-line cells is one line.
    const auto multiLine = [](std::string_view c) { return c.find('\n') != std::string_view::npos; };
    if (!cells.empty() && std::none_of(cells.begin(), cells.end(), multiLine)) return addLine(cells);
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
    std::vector<std::string_view> line(cells.size());
    for (std::size_t i = 0; i < height; ++i) {
        for (std::size_t k = 0; k < cells.size(); ++k) line[k] = i < lines[k].size() ? lines[k][i] : std::string_view();
        addLine(line);
    }
}

// Cells hold names and values from the service: each line of a cell has its
// control characters escaped before it is measured and kept, so that widths
// count what the terminal shows.
void PrintableTable::addLine(std::span<const std::string_view> cells) {
    shown.assign(cells.begin(), cells.end());
    widths.resize(cells.size());
    escaped.resize(cells.size());
    for (std::size_t c = 0; c < shown.size(); ++c) {
        if (mayHoldControls(shown[c])) shown[c] = escaped[c] = encoding::EscapeControlCharacters(shown[c]);
        // Escaped text holds no colour sequence.
        widths[c] = widthWithoutColor(shown[c]);
        if (c < maxSizes.size()) maxSizes[c] = std::max(maxSizes[c], widths[c]);
    }
    pending.add(shown, widths);
}

void PrintableTable::appendCell(std::string& line, std::string_view cell, std::size_t width,
                                std::size_t column) const {
    if (column == 0) AppendTableContentHeader(line, cell);
    else line += cell;
    pad(line, width, column);
}

void PrintableTable::pad(std::string& line, std::size_t width, std::size_t column) const {
    // The last column is not filled.
    const std::size_t fill = column + 1 < headers.size() && maxSizes[column] > width ? maxSizes[column] - width : 0;
    line.append(fill + 3, ' ');
}

void PrintableTable::Print() {
    for (std::size_t c = 0; c < headers.size(); ++c) maxSizes[c] = std::max(maxSizes[c], VisibleWidth(headers[c]));

    std::string out;
    out.reserve(flushAt + 4096);
    if (!headerPrinted) {
        for (std::size_t c = 0; c < headers.size(); ++c) {
            out += HeaderColor(headers[c]);
            pad(out, VisibleWidth(headers[c]), c);
        }
        out += '\n';
        headerPrinted = true;
    }
    pending.drain([&](std::span<const std::string> cells, std::span<const std::size_t> cellWidths) {
        for (std::size_t c = 0; c < cells.size(); ++c) appendCell(out, cells[c], cellWidths[c], c);
        out += '\n';
        if (out.size() >= flushAt) {
            writer.write(out.data(), static_cast<std::streamsize>(out.size()));
            out.clear();
        }
    });
    writer.write(out.data(), static_cast<std::streamsize>(out.size()));
    writer.flush();
}

}  // namespace terminal
