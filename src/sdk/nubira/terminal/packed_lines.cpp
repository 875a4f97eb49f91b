#include "sdk/nubira/terminal/packed_lines.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "sdk/common/encoding/packed_hex.h"
#include "sdk/common/encoding/printable_ascii.h"
#include "sdk/common/encoding/words.h"

namespace terminal::detail {

namespace {

// A cell's length is followed by these flags in its lowest bits.
constexpr std::size_t HexFlag = 1;   // the bytes are hexadecimal digits, two to a byte
constexpr std::size_t WideFlag = 2;  // its width, which differs from its length, follows
constexpr int FlagBits = 2;

constexpr std::size_t BlockSize = 64 * 1024;
constexpr std::size_t MaxNumberBytes = 10;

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

using encoding::LoadWord;

// Copies the bytes of a cell that differ from the cell above; the usual
// single byte without a call of memcpy.
char* copyRest(char* to, std::string_view rest) {
    if (rest.size() == 1) {
        *to = rest.front();
    } else {
        std::memcpy(to, rest.data(), rest.size());
    }
    return to + rest.size();
}

// How many leading bytes a and b share, eight at a time.
std::size_t sharedPrefix(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    const auto firstDifference = [](std::size_t at, std::uint64_t differ) {
        return at + static_cast<std::size_t>(std::countr_zero(differ) / 8);
    };
    if (n < 8) {
        const std::uint64_t differ = encoding::LoadShortWord(a.data(), n) ^ encoding::LoadShortWord(b.data(), n);
        return differ == 0 ? n : firstDifference(0, differ);
    }
    std::size_t i = 0;
    for (; i + 8 < n; i += 8) {
        const std::uint64_t differ = LoadWord(a.data() + i) ^ LoadWord(b.data() + i);
        if (differ != 0) return firstDifference(i, differ);
    }
    // The last word may overlap the one before, whose bytes are the same.
    const std::uint64_t differ = LoadWord(a.data() + n - 8) ^ LoadWord(b.data() + n - 8);
    return differ == 0 ? n : firstDifference(n - 8, differ);
}

}  // namespace

char* PackedLines::Column::Keep(std::size_t shared, std::size_t rest) {
    const std::size_t size = shared + rest;
    if (size > capacity_) {
        const std::size_t capacity = std::max({size, 2 * capacity_, std::size_t{32}});
        auto bytes = std::make_unique_for_overwrite<char[]>(capacity + ReadablePastCells);
        if (shared != 0) std::memcpy(bytes.get(), bytes_.get(), shared);
        bytes_ = std::move(bytes);
        capacity_ = capacity;
    }
    size_ = size;
    return bytes_.get() + shared;
}

void PackedLines::Add(std::span<const std::string_view> cells, std::span<const std::size_t> widths) {
    write(cells, widths, false);
}

bool PackedLines::AddPlain(std::span<const std::string_view> cells) { return write(cells, {}, true); }

bool PackedLines::write(std::span<const std::string_view> cells, std::span<const std::size_t> widths, bool plain) {
    std::size_t worst = MaxNumberBytes;
    for (std::string_view cell : cells) worst += 3 * MaxNumberBytes + cell.size();
    if (blocks_.empty() || blocks_.back().capacity - blocks_.back().size < worst) {
        const std::size_t capacity = std::max(BlockSize, worst);
        // Room past the end, for take to copy sixteen bytes at a time.
        blocks_.push_back({std::make_unique_for_overwrite<char[]>(capacity + ReadablePastCells), 0, capacity});
    }
    Block& block = blocks_.back();
    char* p = putNumber(block.bytes.get() + block.size, cells.size());
    if (above_.size() < cells.size()) above_.resize(cells.size());
    // Kept in a local: the bytes written below could otherwise be any of the
    // members, which would be read again after each write.
    Column* const above = above_.data();
    std::uint64_t unprintable = 0;
    for (std::size_t c = 0; c < cells.size(); ++c) {
        const std::string_view cell = cells[c];
        const std::size_t shared = sharedPrefix(cell, above[c].Text());
        const std::string_view rest = cell.substr(shared);
        // Only the bytes after those shared with a plain cell above need
        // looking at.
        const std::string_view unchecked = above[c].plain ? rest : cell;
        if (plain && !unchecked.empty()) unprintable |= encoding::UnprintableBytesIn(unchecked);
        const bool wide = !plain && widths[c] != cell.size();
        p = putNumber(p, shared);
        // The flags are in the first byte of the number, and do not change
        // how many bytes it takes.
        char* const flags = p;
        p = putNumber(p, rest.size() << FlagBits | (wide ? WideFlag : 0) | HexFlag);
        if (wide) p = putNumber(p, widths[c]);
        above[c].plain = plain;
        char* const kept = above[c].Keep(shared, rest.size());
        if (rest.empty()) continue;
        copyRest(kept, rest);
        // A single byte is kept as it is: packed, a digit takes a byte too.
        char* const packed = rest.size() > 1 ? encoding::PackHex(p, rest) : nullptr;
        if (packed) {
            p = packed;
        } else {
            *flags = static_cast<char>(*flags & ~static_cast<char>(HexFlag));
            p = copyRest(p, rest);
        }
    }
    if (unprintable != 0) {
        // The line is not kept, but the cells above are partly its own: the
        // next line is told apart from nothing.
        for (Column& column : above_) column.Clear();
        return false;
    }
    block.size = static_cast<std::size_t>(p - block.bytes.get());
    return true;
}

bool PackedLines::Take(Line& line) {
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
    // Kept in locals, as in add.
    Column* const read = read_.data();
    std::string_view* const cells = cells_.data();
    std::size_t* const widths = widths_.data();
    std::size_t bytes = 0;
    for (std::size_t c = 0; c < count; ++c) {
        const std::size_t shared = takeNumber(p);
        const std::size_t header = takeNumber(p);
        const std::size_t rest = header >> FlagBits;
        bytes += shared + rest;
        widths[c] = header & WideFlag ? takeNumber(p) : shared + rest;
        char* const to = read[c].Keep(shared, rest);
        cells[c] = read[c].Text();
        if (rest == 0) continue;
        if (header & HexFlag) {
            p = encoding::UnpackHex(p, rest, to);
        } else {
            encoding::CopyInBlocks(to, p, rest);
            p += rest;
        }
    }
    readAt_ = static_cast<std::size_t>(p - start);
    line = {std::span(cells, count), std::span(widths, count), bytes};
    return true;
}

void PackedLines::forget() {
    blocks_.clear();
    above_.clear();
    read_.clear();
    readBlock_ = 0;
    readAt_ = 0;
}

}  // namespace terminal::detail
