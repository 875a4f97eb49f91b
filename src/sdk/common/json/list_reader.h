#pragma once

// Decoding of a JSON list while it arrives in pieces: each element is checked
// and decoded as soon as it is complete, so a list of thousands of records is
// never held whole, neither as text nor as records. The outcome is that of
// json::Decode on the whole text with trailing text ignored: the same
// elements, the same first type error and the same syntax error text. What
// it holds is bounded: an element (or a value that is no list) larger than
// MaxValueSize is refused.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/common/error.h"
#include "sdk/common/json/record.h"
#include "sdk/common/json/size_limit.h"

namespace json {

// Takes the text of one JSON value in pieces. Each element of a list is read
// (and checked, in the same pass) as soon as it is complete; any other value
// is kept and decoded whole at the end.
class PieceReader {
public:
    virtual ~PieceReader() = default;

    void Feed(std::string_view piece);
    // Whether nothing but white space has arrived so far.
    bool Blank() const { return state_ == State::Start; }
    // Whether the text was refused for an element or value beyond
    // MaxValueSize: nothing more is held, and the rest need not be read;
    // Finish() names the limit.
    bool Refused() const { return state_ == State::Refused; }
    // After the last piece: the outcome Decode() gives for the whole text.
    Status Finish();
    // The text held back: a value that is not a list, or the start of the
    // element where a list broke. For diagnostics.
    std::string_view Kept() const { return buffer_; }

protected:
    // Reads the element at the cursor. What it reads counts only once
    // accept() follows; discard() follows when the element broke off (its
    // text is read again from its start when more has arrived).
    virtual void read(Cursor& cursor) = 0;
    virtual void accept() = 0;
    virtual void discard() = 0;
    // The whole text of a value that is not a list.
    virtual Status whole(std::string_view text) = 0;
    // The list ended well; reports a type error found in an element.
    virtual Status listEnd() = 0;

private:
    enum class State { Start, Elements, Other, Broken, Refused, Done };
    void scan(std::string_view piece);
    // Refuses the text for what ("a list element") and lets go of what is
    // held.
    void refuse(std::string_view what);
    // Reads elements and separators from text (only the first element when
    // heldOnly); returns how much of text was used.
    std::size_t scanText(std::string_view text, bool heldOnly);

    State state_ = State::Start;
    std::string buffer_;           // the unfinished element, or see Kept()
    bool first_ = true;            // "]" may end the list here
    std::size_t checkAt_ = 0;      // size at which the held element is worth checking again
    std::optional<Error> broken_;  // the syntax error of a broken list, or the refusal
};

// Decodes each element of a list into one record, reused from element to
// element (its texts keep their storage), and hands it to each. Of a record
// only the fields in keep need be kept; the others are checked.
template <class T>
class ListReader final : public PieceReader {
public:
    explicit ListReader(std::function<void(const T&)> each, FieldSet<T> keep = {})
        : each_(std::move(each)), keep_(keep) {}

private:
    void read(Cursor& cursor) override {
        ResetDecoded(item_);
        hadError_ = ctx_.error.has_value();
        if constexpr (Record<T>) Codec<T>::ReadElement(cursor, item_, ctx_, keep_);
        else Codec<T>::Read(cursor, item_, ctx_);
    }
    void accept() override { each_(item_); }
    void discard() override {
        if (!hadError_) ctx_.error.reset();
    }
    Status whole(std::string_view text) override {
        // null is an empty list; any other value is a type error.
        std::vector<T> none;
        return Decode(text, none, Trailing::Ignore);
    }
    Status listEnd() override {
        if (ctx_.error) return std::unexpected(*ctx_.error);
        return {};
    }

    std::function<void(const T&)> each_;
    FieldSet<T> keep_;
    T item_{};
    DecodeContext ctx_;
    bool hadError_ = false;
};

}  // namespace json
