#include "sdk/common/json/reindent.h"

#include <cstring>
#include <memory>

#include "sdk/common/json/plain_bytes.h"

namespace json {

namespace {

void copy(Cursor& cursor, Writer& out, std::string& scratch) {
    switch (cursor.Peek()) {
        case Value::Kind::Null: cursor.ReadNull(); return out.Null();
        case Value::Kind::Bool: return out.Boolean(cursor.ReadBool());
        case Value::Kind::Number: return out.NumberText(cursor.ReadNumberText());
        case Value::Kind::String:
            cursor.ReadString(scratch);
            return out.String(scratch);
        case Value::Kind::Array:
            out.BeginArray();
            cursor.BeginArray();
            while (cursor.NextElement()) copy(cursor, out, scratch);
            return out.EndArray();
        case Value::Kind::Object: {
            out.BeginObject();
            std::string_view key;
            std::string keyScratch;
            cursor.BeginObject();
            while (cursor.NextKey(key, keyScratch)) {
                out.Key(key);
                copy(cursor, out, scratch);
            }
            return out.EndObject();
        }
    }
}

// Text gathered in a block of its own and handed on whenever the block
// fills: a document is copied in a few writes per member, each too small to
// pay for a call of its own, and a large one never lies whole in memory.
class Output {
public:
    // The most a single Room() asks for; what is longer goes through put.
    static constexpr std::size_t MaxRoom = 256;
    // Bytes written sixteen at a time may run this far past those asked for.
    static constexpr std::size_t Slack = 16;

    explicit Output(const std::function<void(std::string_view)>& write) : write_(write) {}
    ~Output() { Flush(); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Where the next size bytes (at most MaxRoom) go; Written() says how
    // many went there.
    char* Room(std::size_t size) {
        if (BlockSize - used_ < size) Flush();
        return block_.get() + used_;
    }
    void Written(std::size_t size) { used_ += size; }

    void Put(const char* bytes, std::size_t size) {
        if (BlockSize - used_ < size) {
            Flush();
            if (size >= BlockSize) return write_({bytes, size});
        }
        std::memcpy(block_.get() + used_, bytes, size);
        used_ += size;
    }
    void Put(std::string_view bytes) { Put(bytes.data(), bytes.size()); }

    void Flush() {
        if (used_ > 0) write_({block_.get(), used_});
        used_ = 0;
    }

private:
    static constexpr std::size_t BlockSize = 64 * 1024;
    const std::function<void(std::string_view)>& write_;
    std::unique_ptr<char[]> block_{new char[BlockSize + Slack]};
    std::size_t used_ = 0;
};

// Copies size bytes sixteen at a time, as fixed-size moves rather than a
// call: up to Output::slack - 1 bytes past the end of both are read or
// written, which the callers make sure belong to them.
void copyOver(char* to, const char* from, std::size_t size) {
    for (std::size_t k = 0; k < size; k += 16) std::memcpy(to + k, from + k, 16);
}

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

}  // namespace

void CopyValue(Cursor& cursor, Writer& out) {
    std::string scratch;
    copy(cursor, out, scratch);
}

// The text is valid, so it is copied token by token without a reader's
// bookkeeping: white space between tokens dropped, line breaks and
// indentation put after each opening bracket and comma and before each
// closing one, numbers and literals as they stand, strings as they stand
// unless Writer would write them otherwise (escapes, bytes beyond ASCII, the
// characters it escapes for HTML), which are decoded and written again. The
// result is what copyValue into a Writer gives, in a fraction of the time.
void Reindent(std::string_view text, int indent, std::string_view nullAs,
              const std::function<void(std::string_view)>& write) {
    if (!nullAs.empty()) {
        Cursor cursor(text);
        if (cursor.Peek() == Value::Kind::Null) return write(nullAs);
    }
    Output out(write);
    // A line break followed by the indentation of the deepest level so far,
    // and slack for copyOver.
    std::string lineBreak = "\n";
    const std::size_t step = indent > 0 ? static_cast<std::size_t>(indent) : 0;
    // Writes before, then (when indenting) a line break and the indentation
    // of depth, then after; either may be absent ('\0').
    const auto lineAt = [&](char before, std::size_t depth, char after) {
        const std::size_t breakSize = step > 0 ? 1 + depth * step : 0;
        if (lineBreak.size() < breakSize + Output::Slack) lineBreak.resize(breakSize + Output::Slack, ' ');
        const std::size_t size = (before ? 1 : 0) + breakSize + (after ? 1 : 0);
        if (size > Output::MaxRoom) {
            if (before) out.Put(&before, 1);
            out.Put(lineBreak.data(), breakSize);
            if (after) out.Put(&after, 1);
            return;
        }
        char* p = out.Room(size);
        if (before) *p++ = before;
        copyOver(p, lineBreak.data(), breakSize);
        p += breakSize;
        if (after) *p = after;
        out.Written(size);
    };
    const std::string_view colon = step > 0 ? ": " : ":";
    std::string decoded;
    std::string escaped;
    const std::size_t size = text.size();
    std::size_t depth = 0;
    std::size_t i = 0;
    while (i < size && isSpace(text[i])) ++i;
    while (i < size) {
        const char c = text[i];
        switch (c) {
            case '{':
            case '[': {
                std::size_t next = i + 1;
                while (next < size && isSpace(text[next])) ++next;
                if (next < size && text[next] == (c == '{' ? '}' : ']')) {
                    out.Put(c == '{' ? "{}" : "[]");
                    i = next + 1;
                } else {
                    lineAt(c, ++depth, '\0');
                    i = next;
                }
                break;
            }
            case '}':
            case ']':
                if (depth == 0) return;
                lineAt('\0', --depth, c);
                ++i;
                break;
            case ',':
                lineAt(',', depth, '\0');
                ++i;
                break;
            case ':':
                out.Put(colon);
                ++i;
                break;
            case '"': {
                const std::size_t end = detail::PlainBytesEnd(text, i + 1);
                if (end < size && text[end] == '"') {
                    const std::size_t length = end + 1 - i;
                    if (length <= Output::MaxRoom && size - i >= length + Output::Slack) {
                        copyOver(out.Room(length), text.data() + i, length);
                        out.Written(length);
                    } else {
                        out.Put(text.data() + i, length);
                    }
                    i = end + 1;
                    break;
                }
                Cursor cursor(text, i);
                cursor.ReadString(decoded);
                if (cursor.Position() <= i) return;
                i = cursor.Position();
                escaped.clear();
                AppendEscaped(escaped, decoded);
                out.Put(escaped);
                break;
            }
            case 't': out.Put("true"); i += 4; break;
            case 'f': out.Put("false"); i += 5; break;
            case 'n': out.Put("null"); i += 4; break;
            default: {
                // A number ends where its grammar says: at the top level,
                // "00" is the value 0 followed by text that is not copied.
                Cursor cursor(text, i);
                out.Put(cursor.ReadNumberText());
                if (cursor.Position() <= i) return;
                i = cursor.Position();
            }
        }
        if (depth == 0) break;
        while (i < size && isSpace(text[i])) ++i;
    }
}

std::string Reindent(std::string_view text, int indent, std::string_view nullAs) {
    std::string out;
    Reindent(text, indent, nullAs, [&out](std::string_view block) { out += block; });
    return out;
}

}  // namespace json
