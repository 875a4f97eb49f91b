/*
 * Walks a JSON text with a cursor, building no value, to tell whether a trip through json::Value
 * would keep its numbers and keys. The recursion follows arrays and objects and stops at the first
 * number or key that would not survive.
 */
#include "reference/record_decode.h"

#include <charconv>

namespace reference {

namespace {

bool plainValue(json::Cursor& c) {
    switch (c.Peek()) {
        case json::Value::Kind::Number: {
            const std::string_view text = c.ReadNumberText();
            double d = 0;
            const auto r = std::from_chars(text.data(), text.data() + text.size(), d);
            // A number outside the range of double, such as 1e999, makes from_chars report an
            // error and is refused before any spelling is compared.
            return r.ec == std::errc() && json::FormatNumber(d) == text;
        }
        case json::Value::Kind::Array:
            c.BeginArray();
            while (c.NextElement()) {
                if (!plainValue(c)) return false;
            }
            return true;
        case json::Value::Kind::Object: {
            std::vector<std::string> keys;
            std::string key;
            c.BeginObject();
            while (c.NextKey(key)) {
                for (const std::string& other : keys) {
                    // Only keys of the same object are compared: {"a":{"A":1}} passes,
                    // {"a":1,"A":2} does not.
                    if (detail::sameButCase(key, other)) return false;
                }
                keys.push_back(key);
                if (!plainValue(c)) return false;
            }
            return true;
        }
        default: c.SkipValue(); return true;
    }
}

}  // namespace

bool writtenAsValue(std::string_view text) {
    json::Cursor cursor(text);
    return plainValue(cursor) && cursor.Good();
}

}  // namespace reference
