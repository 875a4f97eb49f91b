#include "sdk/nubira/terminal/table.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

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
        const std::size_t length = utf8Length(text, i);
        width += length == 3 ? 2 : 1;
        i += length == 0 ? 1 : length;
    }
    return width;
}

// Whether text has a byte that may start a control character: below 0x20,
// 0x7F, or 0xC2 (which starts U+0080..U+009F). Eight ASCII bytes at a time.
bool mayHoldControls(std::string_view text) {
    constexpr std::uint64_t ones = 0x0101010101010101, high = 0x8080808080808080;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        // Bytes below 0x20, and bytes from 0x7F on.
        if ((((word - ones * 0x20) & ~word) | ((word + ones) | word)) & high) break;
    }
    return std::any_of(text.begin() + static_cast<std::ptrdiff_t>(i), text.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c < 0x20 || c == 0x7F || c == 0xC2;
    });
}

void putNumber(std::string& out, std::size_t n) {
    for (; n >= 0x80; n >>= 7) out += static_cast<char>((n & 0x7F) | 0x80);
    out += static_cast<char>(n);
}

std::size_t takeNumber(const char*& p) {
    std::size_t n = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*p++);
        n |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if (byte < 0x80) return n;
    }
}

// Identifiers are mostly lowercase hexadecimal: such a run is kept two
// digits to a byte.
constexpr auto nibbles = [] {
    std::array<signed char, 256> table{};
    table.fill(-1);
    for (int c = '0'; c <= '9'; ++c) table[static_cast<std::size_t>(c)] = static_cast<signed char>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) table[static_cast<std::size_t>(c)] = static_cast<signed char>(c - 'a' + 10);
    return table;
}();

int nibbleOf(char c) { return nibbles[static_cast<unsigned char>(c)]; }

// Appends digits two to a byte; appends nothing and returns false when one
// of them is not a lowercase hexadecimal digit.
bool putHex(std::string& out, std::string_view digits) {
    const std::size_t start = out.size();
    out.resize(start + (digits.size() + 1) / 2);
    char* q = out.data() + start;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const int high = nibbleOf(digits[i]);
        const int low = i + 1 < digits.size() ? nibbleOf(digits[i + 1]) : 0;
        if ((high | low) < 0) {
            out.resize(start);
            return false;
        }
        *q++ = static_cast<char>(high << 4 | low);
    }
    return true;
}

void takeHex(const char*& p, std::size_t count, std::string& out) {
    static constexpr char digits[] = "0123456789abcdef";
    const std::size_t start = out.size();
    out.resize(start + count);
    char* q = out.data() + start;
    for (std::size_t i = 0; i < count; i += 2) {
        const auto byte = static_cast<unsigned char>(*p++);
        *q++ = digits[byte >> 4];
        if (i + 1 < count) *q++ = digits[byte & 0xF];
    }
}

// How many leading bytes a and b share, eight at a time.
std::size_t sharedPrefix(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= n; i += 8) {
            std::uint64_t x, y;
            std::memcpy(&x, a.data() + i, 8);
            std::memcpy(&y, b.data() + i, 8);
            if (x != y) return i + static_cast<std::size_t>(std::countr_zero(x ^ y) / 8);
        }
    }
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

constexpr std::size_t blockSize = 64 * 1024;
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
    // A row of single-line cells, the usual kind, is one line.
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
    escaped.resize(cells.size());
    for (std::size_t c = 0; c < shown.size(); ++c) {
        if (mayHoldControls(shown[c])) shown[c] = escaped[c] = encoding::EscapeControlCharacters(shown[c]);
        // Escaped text holds no colour sequence.
        if (c < maxSizes.size()) maxSizes[c] = std::max(maxSizes[c], widthWithoutColor(shown[c]));
    }
    packLine();
}

void PrintableTable::packLine() {
    constexpr std::size_t numberBytes = 10;
    std::size_t size = numberBytes;
    for (std::string_view cell : shown) size += 2 * numberBytes + cell.size();
    if (rows.empty() || rows.back().capacity() - rows.back().size() < size) {
        rows.emplace_back().reserve(std::max(blockSize, size));
    }
    std::string& block = rows.back();
    if (above.size() < shown.size()) above.resize(shown.size());
    putNumber(block, shown.size());
    for (std::size_t c = 0; c < shown.size(); ++c) {
        const std::string_view cell = shown[c];
        const std::size_t shared = sharedPrefix(cell, above[c]);
        const std::string_view rest = cell.substr(shared);
        putNumber(block, shared);
        // The lowest bit of a number is in its first byte: cleared there
        // when the rest turns out not to be hexadecimal.
        const std::size_t flagAt = block.size();
        putNumber(block, rest.size() << 1 | 1);
        if (rest.empty() || !putHex(block, rest)) {
            block[flagAt] = static_cast<char>(block[flagAt] & ~1);
            block += rest;
        }
        above[c].assign(cell);
    }
}

void PrintableTable::appendCell(std::string& line, std::string_view text, std::size_t width,
                                std::size_t column) const {
    line += text;
    if (column + 1 < headers.size() && maxSizes[column] > width) line.append(maxSizes[column] - width, ' ');
    line += "   ";
}

void PrintableTable::Print() {
    for (std::size_t c = 0; c < headers.size(); ++c) maxSizes[c] = std::max(maxSizes[c], VisibleWidth(headers[c]));

    std::string out;
    out.reserve(flushAt + 4096);
    if (!headerPrinted) {
        for (std::size_t c = 0; c < headers.size(); ++c) {
            appendCell(out, HeaderColor(headers[c]), VisibleWidth(headers[c]), c);
        }
        out += '\n';
        headerPrinted = true;
    }
    // The cells of the line being unpacked; each starts as the one above.
    std::vector<std::string> line;
    for (std::string& block : rows) {
        const char* p = block.data();
        const char* const end = p + block.size();
        while (p < end) {
            const std::size_t cells = takeNumber(p);
            if (line.size() < cells) line.resize(cells);
            for (std::size_t c = 0; c < cells; ++c) {
                std::string& cell = line[c];
                cell.resize(takeNumber(p));
                const std::size_t rest = takeNumber(p);
                if (rest & 1) {
                    takeHex(p, rest >> 1, cell);
                } else {
                    cell.append(p, rest >> 1);
                    p += rest >> 1;
                }
                const std::size_t width = widthWithoutColor(cell);
                if (c == 0) appendCell(out, TableContentHeaderColor(cell), width, c);
                else appendCell(out, cell, width, c);
            }
            out += '\n';
            if (out.size() >= flushAt) {
                writer.write(out.data(), static_cast<std::streamsize>(out.size()));
                out.clear();
            }
        }
        std::string().swap(block);
    }
    writer.write(out.data(), static_cast<std::streamsize>(out.size()));
    writer.flush();
    rows.clear();
    above.clear();
}

}  // namespace terminal
