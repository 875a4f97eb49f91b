#include "sdk/nubira/terminal/packed_lines.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace terminal {

namespace {

// A cell's length is followed by these flags in its lowest bits.
constexpr std::size_t hexFlag = 1;   // the bytes are hexadecimal digits, two to a byte
constexpr std::size_t wideFlag = 2;  // its width, which differs from its length, follows
constexpr int flagBits = 2;

constexpr std::size_t blockSize = 64 * 1024;
constexpr std::size_t maxNumberBytes = 10;

char* putNumber(char* p, std::size_t n) {
    for (; n >= 0x80; n >>= 7) *p++ = static_cast<char>((n & 0x7F) | 0x80);
    *p++ = static_cast<char>(n);
    return p;
}

std::size_t takeNumber(const char*& p) {
    std::size_t n = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*p++);
        n |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if (byte < 0x80) return n;
    }
}

constexpr auto nibbles = [] {
    std::array<signed char, 256> table{};
    table.fill(-1);
    for (int c = '0'; c <= '9'; ++c) table[static_cast<std::size_t>(c)] = static_cast<signed char>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) table[static_cast<std::size_t>(c)] = static_cast<signed char>(c - 'a' + 10);
    return table;
}();

int nibbleOf(char c) { return nibbles[static_cast<unsigned char>(c)]; }

// Writes digits two to a byte and returns the end; null (having written
// garbage) when one of them is not a lowercase hexadecimal digit.
char* putHex(char* p, std::string_view digits) {
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const int high = nibbleOf(digits[i]);
        const int low = i + 1 < digits.size() ? nibbleOf(digits[i + 1]) : 0;
        if ((high | low) < 0) return nullptr;
        *p++ = static_cast<char>(high << 4 | low);
    }
    return p;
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

}  // namespace

void PackedLines::add(std::span<const std::string_view> cells, std::span<const std::size_t> widths) {
    std::size_t worst = maxNumberBytes;
    for (std::string_view cell : cells) worst += 3 * maxNumberBytes + cell.size();
    if (blocks_.empty() || blocks_.back().capacity - blocks_.back().size < worst) {
        const std::size_t capacity = std::max(blockSize, worst);
        blocks_.push_back({std::make_unique_for_overwrite<char[]>(capacity), 0, capacity});
    }
    Block& block = blocks_.back();
    char* p = putNumber(block.bytes.get() + block.size, cells.size());
    if (above_.size() < cells.size()) above_.resize(cells.size());
    for (std::size_t c = 0; c < cells.size(); ++c) {
        const std::string_view cell = cells[c];
        const std::size_t shared = sharedPrefix(cell, above_[c]);
        const std::string_view rest = cell.substr(shared);
        const bool wide = widths[c] != cell.size();
        p = putNumber(p, shared);
        // The flags are in the first byte of the number, and do not change
        // how many bytes it takes.
        char* const flags = p;
        p = putNumber(p, rest.size() << flagBits | (wide ? wideFlag : 0) | hexFlag);
        if (wide) p = putNumber(p, widths[c]);
        char* const packed = rest.empty() ? nullptr : putHex(p, rest);
        if (packed) {
            p = packed;
        } else {
            *flags = static_cast<char>(*flags & ~static_cast<char>(hexFlag));
            if (!rest.empty()) std::memcpy(p, rest.data(), rest.size());
            p += rest.size();
        }
        above_[c].assign(cell);
    }
    block.size = static_cast<std::size_t>(p - block.bytes.get());
}

void PackedLines::drain(const Visitor& each) {
    // The cells of the line being read; each starts as the one above.
    std::vector<std::string> line;
    std::vector<std::size_t> widths;
    for (Block& block : blocks_) {
        const char* p = block.bytes.get();
        const char* const end = p + block.size;
        while (p < end) {
            const std::size_t count = takeNumber(p);
            if (line.size() < count) line.resize(count);
            widths.resize(count);
            for (std::size_t c = 0; c < count; ++c) {
                std::string& cell = line[c];
                cell.resize(takeNumber(p));
                const std::size_t header = takeNumber(p);
                const std::size_t rest = header >> flagBits;
                const std::size_t width = header & wideFlag ? takeNumber(p) : 0;
                if (header & hexFlag) {
                    takeHex(p, rest, cell);
                } else {
                    cell.append(p, rest);
                    p += rest;
                }
                widths[c] = header & wideFlag ? width : cell.size();
            }
            each(std::span(line.data(), count), widths);
        }
        block = Block();
    }
    blocks_.clear();
    above_.clear();
}

}  // namespace terminal
