#include "sdk/nubira/terminal/printable_table.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "sdk/common/encoding/control_characters.h"
#include "sdk/common/encoding/printable_ascii.h"
#include "sdk/common/encoding/utf8.h"
#include "sdk/common/encoding/words.h"
#include "sdk/nubira/terminal/color.h"

namespace terminal {

namespace {

std::size_t widthWithoutColor(std::string_view text) {
    std::size_t width = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        // Runs of ASCII, the usual text, are counted eight bytes at a time.
        if (i + 8 <= text.size()) {
            if ((encoding::LoadWord(text.data() + i) & encoding::ByteHighBits) == 0) {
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
        const std::size_t length = encoding::DecodeUtf8(text, i).length;
        width += length == 3 ? 2 : 1;
        i += length == 0 ? 1 : length;
    }
    return width;
}

// Whether text has a byte that may start a control character: below 0x20,
// 0x7F, or 0xC2 (which starts U+0080..U+009F).
bool mayHoldControls(std::string_view text) {
    const std::string_view after = text.substr(encoding::PrintableAsciiRun(text));
    return std::any_of(after.begin(), after.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c < 0x20 || c == 0x7F || c == 0xC2;
    });
}

// Output is written in blocks of about this size.
constexpr std::size_t FlushAt = 64 * 1024;

// Output gathered into blocks before it is written.
class BlockWriter {
public:
    explicit BlockWriter(std::ostream& writer) : writer_(writer) {}

    // Room for n more bytes; what is written there counts once wrote is
    // called with its end.
    char* Room(std::size_t n) {
        if (capacity_ - size_ < n) grow(n);
        return bytes_.get() + size_;
    }
    void Wrote(const char* end) {
        size_ = static_cast<std::size_t>(end - bytes_.get());
        if (size_ >= FlushAt) Flush();
    }
    void Flush() {
        if (size_ != 0) writer_.write(bytes_.get(), static_cast<std::streamsize>(size_));
        size_ = 0;
    }

private:
    void grow(std::size_t n) {
        Flush();
        if (capacity_ >= n) return;
        capacity_ = std::max(n, FlushAt + 4096);
        bytes_ = std::make_unique_for_overwrite<char[]>(capacity_);
    }

    std::ostream& writer_;
    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

char* put(char* p, std::string_view text) { return std::copy(text.begin(), text.end(), p); }

// Writes n spaces sixteen at a time, and up to 15 more past them.
char* putSpaces(char* p, std::size_t n) {
    static constexpr char spaces[] = "                ";
    for (std::size_t i = 0; i < n; i += 16) std::memcpy(p + i, spaces, 16);
    return p + n;
}

}  // namespace

std::size_t VisibleWidth(std::string_view text) {
    if (text.find('\x1b') == std::string_view::npos) return widthWithoutColor(text);
    return widthWithoutColor(Decolorize(text));
}

std::unique_ptr<Table> NewPrintableTable(std::ostream& writer, std::vector<std::string> headers, TableHeaders shown) {
    return std::make_unique<PrintableTable>(writer, std::move(headers), shown);
}

PrintableTable::PrintableTable(std::ostream& writer, std::vector<std::string> headers, TableHeaders shown)
    : writer_(writer),
      headers_(std::move(headers)),
      headerPrinted_(shown == TableHeaders::Hidden),
      measureHeaders_(shown == TableHeaders::Shown),
      maxSizes_(this->headers_.size(), 0) {
    for (std::string& header : this->headers_) encoding::EscapeControlCharactersIn(header);
}

void PrintableTable::Add(std::span<const std::string_view> cells) {
    // The usual row: printable ASCII only, kept as it is.
    if (!cells.empty() && pending_.AddPlain(cells)) {
        for (std::size_t c = 0; c < std::min(cells.size(), maxSizes_.size()); ++c) {
            maxSizes_[c] = std::max(maxSizes_[c], cells[c].size());
        }
        return;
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
    shown_.assign(cells.begin(), cells.end());
    widths_.resize(cells.size());
    escaped_.resize(cells.size());
    for (std::size_t c = 0; c < shown_.size(); ++c) {
        if (mayHoldControls(shown_[c])) shown_[c] = escaped_[c] = encoding::EscapeControlCharacters(shown_[c]);
        // Escaped text holds no colour sequence.
        widths_[c] = widthWithoutColor(shown_[c]);
        if (c < maxSizes_.size()) maxSizes_[c] = std::max(maxSizes_[c], widths_[c]);
    }
    pending_.Add(shown_, widths_);
}

void PrintableTable::Print() {
    if (measureHeaders_) {
        for (std::size_t c = 0; c < headers_.size(); ++c) maxSizes_[c] = std::max(maxSizes_[c], VisibleWidth(headers_[c]));
    }
    // Kept in locals: the bytes written below could otherwise be any of the
    // members, which would be read again after each write.
    const std::size_t* const widest = maxSizes_.data();
    const std::size_t filled = headers_.empty() ? 0 : headers_.size() - 1;
    // The spaces after a cell: those that fill it to its column's width (the
    // last column is not filled), and three between columns.
    const auto spacesAfter = [widest, filled](std::size_t width, std::size_t column) {
        return (column < filled && widest[column] > width ? widest[column] - width : 0) + 3;
    };

    BlockWriter out(writer_);
    if (!headerPrinted_) {
        std::string line;
        for (std::size_t c = 0; c < headers_.size(); ++c) {
            line += HeaderColor(headers_[c]);
            line.append(spacesAfter(VisibleWidth(headers_[c]), c), ' ');
        }
        line += '\n';
        out.Wrote(put(out.Room(line.size()), line));
        headerPrinted_ = true;
    }
    // The first cell of each line is coloured.
    const ColorSequences first = TableContentHeaderSequences();
    // What a line takes besides its cells and three spaces after each: the
    // colour, the fill up to each column's width, the line break, and the
    // sixteen bytes that copying sixteen at a time may write past the line.
    std::size_t besidesCells = first.start.size() + first.end.size() + 1 + 16;
    for (std::size_t width : maxSizes_) besidesCells += width;
    static_assert(detail::PackedLines::ReadablePastCells >= 16);
    detail::PackedLines::Line line;
    while (pending_.Take(line)) {
        char* p = out.Room(besidesCells + line.bytes + 3 * line.cells.size());
        for (std::size_t c = 0; c < line.cells.size(); ++c) {
            const std::string_view cell = line.cells[c];
            if (c == 0) {
                p = put(encoding::CopyInBlocks(put(p, first.start), cell.data(), cell.size()), first.end);
            } else {
                p = encoding::CopyInBlocks(p, cell.data(), cell.size());
            }
            p = putSpaces(p, spacesAfter(line.widths[c], c));
        }
        *p++ = '\n';
        out.Wrote(p);
    }
    out.Flush();
    writer_.flush();
}

}  // namespace terminal
