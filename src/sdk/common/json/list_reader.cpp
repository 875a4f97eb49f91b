#include "sdk/common/json/list_reader.h"

#include <algorithm>

namespace json {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The validator's own words for text that ends too early.
Error endOfInput() { return Validate(std::string_view(), Trailing::Ignore).error(); }

constexpr std::string_view Element = "a list element";
constexpr std::string_view OtherValue = "a single value";

}  // namespace

void PieceReader::Feed(std::string_view piece) {
    switch (state_) {
        case State::Done:
        case State::Broken:
        case State::Refused: return;  // trailing text is ignored; the error is known
        case State::Other:
            buffer_.append(piece);
            if (buffer_.size() > MaxValueSize) refuse(OtherValue);
            return;
        case State::Elements: scan(piece); return;
        case State::Start: break;
    }
    std::size_t start = 0;
    while (start < piece.size() && isSpace(piece[start])) ++start;
    if (start == piece.size()) return;
    if (piece[start] != '[') {
        state_ = State::Other;
        buffer_.assign(piece.substr(start));
        if (buffer_.size() > MaxValueSize) refuse(OtherValue);
        return;
    }
    state_ = State::Elements;
    scan(piece.substr(start + 1));
}

void PieceReader::scan(std::string_view piece) {
    // An element held from earlier pieces is finished first, taking from the
    // piece only about as much again as is held, so that most of the text is
    // read where it lies instead of being copied.
    while (!buffer_.empty()) {
        if (piece.empty()) return;
        const std::size_t held = buffer_.size();
        const std::size_t take = std::min(piece.size(), std::max<std::size_t>(held, 4096));
        buffer_.append(piece.substr(0, take));
        if (buffer_.size() < checkAt_) {
            piece.remove_prefix(take);
            continue;
        }
        const std::size_t used = scanText(buffer_, true);
        if (state_ == State::Broken || state_ == State::Refused) return;  // Kept() shows the broken element
        if (state_ == State::Done) return buffer_.clear();
        if (used == 0) {
            piece.remove_prefix(take);
        } else if (used >= held) {
            buffer_.clear();
            piece.remove_prefix(used - held);
        } else {
            // The element ended within what was held (its check had been put
            // off): the rest of the held text comes next, and what was taken
            // is still in the piece.
            buffer_.erase(0, used);
            buffer_.resize(held - used);
        }
    }
    const std::size_t used = scanText(piece, false);
    if (state_ == State::Elements || state_ == State::Broken) buffer_.assign(piece.substr(used));
}

void PieceReader::refuse(std::string_view what) {
    broken_ = TooLarge(what, MaxValueSize);
    state_ = State::Refused;
    std::string().swap(buffer_);
}

std::size_t PieceReader::scanText(std::string_view text, bool heldOnly) {
    std::size_t pos = 0;
    for (;;) {
        while (pos < text.size() && isSpace(text[pos])) ++pos;
        if (pos == text.size()) return pos;
        if (first_ && text[pos] == ']') {
            state_ = State::Done;
            return pos + 1;
        }
        first_ = false;
        Cursor cursor(text, pos, 1);
        read(cursor);
        std::size_t next = cursor.Position();
        if (cursor.Good()) {
            while (next < text.size() && isSpace(text[next])) ++next;
        }
        if (cursor.Truncated() || (cursor.Good() && next == text.size())) {
            discard();
            if (text.size() - pos > MaxValueSize) {
                refuse(Element);
                return pos;
            }
            // Read again once about twice as much has arrived, so that a
            // huge element is not read over and over; and once it has grown
            // past the limit, so that no more than that is held.
            checkAt_ = std::min(2 * (text.size() - pos), MaxValueSize + 1);
            return pos;
        }
        if (!cursor.Good() || (text[next] != ',' && text[next] != ']')) {
            broken_ = ElementError(text.substr(pos));
            state_ = State::Broken;
            return pos;
        }
        checkAt_ = 0;
        if (cursor.Position() - pos > MaxValueSize) {
            discard();
            refuse(Element);
            return pos;
        }
        accept();
        pos = next + 1;
        if (text[next] == ']') {
            state_ = State::Done;
            return pos;
        }
        if (heldOnly) return pos;
    }
}

Status PieceReader::Finish() {
    if (state_ == State::Elements && !buffer_.empty()) {
        // The held element may not have been checked since its last pieces.
        checkAt_ = 0;
        const std::string held = std::exchange(buffer_, std::string());
        scan(held);
    }
    switch (state_) {
        case State::Done: return listEnd();
        case State::Other: return whole(buffer_);
        case State::Broken:
        case State::Refused: return std::unexpected(*broken_);
        case State::Start:
        case State::Elements: break;
    }
    return std::unexpected(endOfInput());
}

}  // namespace json
