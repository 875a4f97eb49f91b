#include "sdk/common/json/reindent.h"

namespace json {

namespace {

void copy(Cursor& cursor, Writer& out, std::string& scratch) {
    switch (cursor.peek()) {
        case Value::Kind::Null: cursor.readNull(); return out.null();
        case Value::Kind::Bool: return out.boolean(cursor.readBool());
        case Value::Kind::Number: return out.numberText(cursor.readNumberText());
        case Value::Kind::String:
            cursor.readString(scratch);
            return out.string(scratch);
        case Value::Kind::Array:
            out.beginArray();
            cursor.beginArray();
            while (cursor.nextElement()) copy(cursor, out, scratch);
            return out.endArray();
        case Value::Kind::Object: {
            out.beginObject();
            std::string_view key;
            std::string keyScratch;
            cursor.beginObject();
            while (cursor.nextKey(key, keyScratch)) {
                out.key(key);
                copy(cursor, out, scratch);
            }
            return out.endObject();
        }
    }
}

}  // namespace

void copyValue(Cursor& cursor, Writer& out) {
    std::string scratch;
    copy(cursor, out, scratch);
}

std::string reindent(std::string_view text, int indent, std::string_view nullAs) {
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    Cursor cursor(text);
    if (!nullAs.empty() && cursor.peek() == Value::Kind::Null) return std::string(nullAs);
    Writer writer(out, indent);
    copyValue(cursor, writer);
    return out;
}

}  // namespace json
