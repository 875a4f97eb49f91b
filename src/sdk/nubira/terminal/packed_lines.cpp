#include "sdk/nubira/terminal/packed_lines.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "sdk/common/encoding/words.h"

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
    // Most numbers, lengths of short cells, take one byte.
    const auto first = static_cast<unsigned char>(*p++);
    if (first < 0x80) return first;
    std::size_t n = first & 0x7F;
    for (int shift = 7;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*p++);
        n |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if (byte < 0x80) return n;
    }
}

using encoding::byteHighBits;
using encoding::byteOnes;
using encoding::loadWord;

// The high bit of each byte of word that lies from lo to hi; every byte must
// be below 0x80.
std::uint64_t within(std::uint64_t word, unsigned lo, unsigned hi) {
    return (word + byteOnes * (0x80 - lo)) & ~(word + byteOnes * (0x7F - hi)) & byteHighBits;
}

// Eight lowercase hexadecimal digits into four bytes, the first digit in the
// high half of the first byte; false when one is not such a digit.
bool packEight(const char* digits, char* out) {
    const std::uint64_t word = loadWord(digits);
    if (word & byteHighBits || (within(word, '0', '9') | within(word, 'a', 'f')) != byteHighBits) return false;
    // Bit 6 is set in letters only.
    const std::uint64_t nibbles = (word & byteOnes * 0x0F) + (word >> 6 & byteOnes) * 9;
    std::uint64_t pairs = (nibbles << 4 | nibbles >> 8) & 0x00FF00FF00FF00FF;
    pairs = (pairs | pairs >> 8) & 0x0000FFFF0000FFFF;
    encoding::storeWordOf(out, static_cast<std::uint32_t>(pairs | pairs >> 16));
    return true;
}

// The reverse of packEight.
void unpackEight(const char* packed, char* digits) {
    std::uint64_t pairs = encoding::loadWordOf<std::uint32_t>(packed);
    pairs = (pairs | pairs << 16) & 0x0000FFFF0000FFFF;
    pairs = (pairs | pairs << 8) & 0x00FF00FF00FF00FF;
    const std::uint64_t nibbles = (pairs >> 4 & 0x000F000F000F000F) | (pairs & 0x000F000F000F000F) << 8;
    const std::uint64_t letters = (nibbles + byteOnes * 0x76) >> 7 & byteOnes;
    encoding::storeWordOf(digits, nibbles + byteOnes * '0' + letters * ('a' - '0' - 10));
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
    std::size_t i = 0;
    for (; i + 8 <= digits.size(); i += 8, p += 4) {
        if (!packEight(digits.data() + i, p)) return nullptr;
    }
    for (; i < digits.size(); i += 2) {
        const int high = nibbleOf(digits[i]);
        const int low = i + 1 < digits.size() ? nibbleOf(digits[i + 1]) : 0;
        if ((high | low) < 0) return nullptr;
        *p++ = static_cast<char>(high << 4 | low);
    }
    return p;
}

const char* takeHex(const char* p, std::size_t count, char* out) {
    static constexpr char digits[] = "0123456789abcdef";
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8, p += 4) unpackEight(p, out + i);
    for (; i < count; i += 2) {
        const auto byte = static_cast<unsigned char>(*p++);
        out[i] = digits[byte >> 4];
        if (i + 1 < count) out[i + 1] = digits[byte & 0xF];
    }
    return p;
}

// How many leading bytes a and b share, eight at a time.
std::size_t sharedPrefix(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    const auto firstDifference = [](std::size_t at, std::uint64_t differ) {
        return at + static_cast<std::size_t>(std::countr_zero(differ) / 8);
    };
    if (n < 8) {
        const std::uint64_t differ = encoding::loadShortWord(a.data(), n) ^ encoding::loadShortWord(b.data(), n);
        return differ == 0 ? n : firstDifference(0, differ);
    }
    std::size_t i = 0;
    for (; i + 8 < n; i += 8) {
        if (const std::uint64_t differ = loadWord(a.data() + i) ^ loadWord(b.data() + i)) return firstDifference(i, differ);
    }
    // The last word may overlap the one before, whose bytes are the same.
    const std::uint64_t differ = loadWord(a.data() + n - 8) ^ loadWord(b.data() + n - 8);
    return differ == 0 ? n : firstDifference(n - 8, differ);
}

}  // namespace

char* PackedLines::Column::keep(std::size_t shared, std::size_t rest) {
    const std::size_t size = shared + rest;
    if (size > capacity_) {
        const std::size_t capacity = std::max({size, 2 * capacity_, std::size_t{32}});
        auto bytes = std::make_unique_for_overwrite<char[]>(capacity + readablePastCells);
        if (shared != 0) std::memcpy(bytes.get(), bytes_.get(), shared);
        bytes_ = std::move(bytes);
        capacity_ = capacity;
    }
    size_ = size;
    return bytes_.get() + shared;
}

void PackedLines::add(std::span<const std::string_view> cells, std::span<const std::size_t> widths) {
    std::size_t worst = maxNumberBytes;
    for (std::string_view cell : cells) worst += 3 * maxNumberBytes + cell.size();
    if (blocks_.empty() || blocks_.back().capacity - blocks_.back().size < worst) {
        const std::size_t capacity = std::max(blockSize, worst);
        // Room past the end, for take to copy sixteen bytes at a time.
        blocks_.push_back({std::make_unique_for_overwrite<char[]>(capacity + readablePastCells), 0, capacity});
    }
    Block& block = blocks_.back();
    char* p = putNumber(block.bytes.get() + block.size, cells.size());
    if (above_.size() < cells.size()) above_.resize(cells.size());
    for (std::size_t c = 0; c < cells.size(); ++c) {
        const std::string_view cell = cells[c];
        Column& above = above_[c];
        const std::size_t shared = sharedPrefix(cell, above.text());
        const std::string_view rest = cell.substr(shared);
        const bool wide = widths[c] != cell.size();
        p = putNumber(p, shared);
        // The flags are in the first byte of the number, and do not change
        // how many bytes it takes.
        char* const flags = p;
        p = putNumber(p, rest.size() << flagBits | (wide ? wideFlag : 0) | hexFlag);
        if (wide) p = putNumber(p, widths[c]);
        char* const packed = putHex(p, rest);
        if (packed) {
            p = packed;
        } else {
            *flags = static_cast<char>(*flags & ~static_cast<char>(hexFlag));
            std::memcpy(p, rest.data(), rest.size());
            p += rest.size();
        }
        char* const kept = above.keep(shared, rest.size());
        if (!rest.empty()) std::memcpy(kept, rest.data(), rest.size());
    }
    block.size = static_cast<std::size_t>(p - block.bytes.get());
}

bool PackedLines::take(Line& line) {
    while (readBlock_ < blocks_.size() && readAt_ == blocks_[readBlock_].size) {
        blocks_[readBlock_++] = Block();
        readAt_ = 0;
    }
    if (readBlock_ == blocks_.size()) {
        forget();
        return false;
    }
    const char* const start = blocks_[readBlock_].bytes.get();
    const char* p = start + readAt_;
    const std::size_t count = takeNumber(p);
    if (read_.size() < count) {
        read_.resize(count);
        cells_.resize(count);
        widths_.resize(count);
    }
    for (std::size_t c = 0; c < count; ++c) {
        const std::size_t shared = takeNumber(p);
        const std::size_t header = takeNumber(p);
        const std::size_t rest = header >> flagBits;
        widths_[c] = header & wideFlag ? takeNumber(p) : shared + rest;
        char* const to = read_[c].keep(shared, rest);
        if (header & hexFlag) {
            p = takeHex(p, rest, to);
        } else {
            encoding::copyInBlocks(to, p, rest);
            p += rest;
        }
        cells_[c] = read_[c].text();
    }
    readAt_ = static_cast<std::size_t>(p - start);
    line = {std::span(cells_.data(), count), std::span(widths_.data(), count)};
    return true;
}

void PackedLines::forget() {
    blocks_.clear();
    above_.clear();
    read_.clear();
    readBlock_ = 0;
    readAt_ = 0;
}

}  // namespace terminal
