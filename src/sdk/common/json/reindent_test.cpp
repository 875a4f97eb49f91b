#include "sdk/common/json/reindent.h"

#include <gtest/gtest.h>

namespace {

TEST(JsonReindent, KeepsOrderNumbersAndTextOfTheValue) {
    struct Case {
        const char* name;
        std::string text;
        std::string nullAs;
        std::string want;
    };
    const Case cases[] = {
        {"members keep their order, unknown ones included",
         R"({"zeta":1,"alpha":{"b":true,"a":null},"list":[1,"x"]})", "",
         "{\n  \"zeta\": 1,\n  \"alpha\": {\n    \"b\": true,\n    \"a\": null\n  },\n  \"list\": [\n    1,\n    \"x\"\n  ]\n}"},
        {"numbers exactly as written", R"([12345678901234567890, 2.50, -0, 1e400, 1E-3])", "",
         "[\n  12345678901234567890,\n  2.50,\n  -0,\n  1e400,\n  1E-3\n]"},
        {"empty containers stay on one line", R"( { "a" : [ ] , "b" : { } } )", "", "{\n  \"a\": [],\n  \"b\": {}\n}"},
        {"escapes are normalised, text is not", R"(["\u0041\/\n\"", "caf\u00e9 ☃", "\ud83d\ude00"])", "",
         "[\n  \"A/\\n\\\"\",\n  \"café ☃\",\n  \"😀\"\n]"},
        {"invalid UTF-8 is repaired", "[\"a\xff" "b\"]", "", "[\n  \"a\xef\xbf\xbd" "b\"\n]"},
        {"null as an empty list", " null ", "[]", "[]"},
        {"null kept where no replacement is asked", "null", "", "null"},
        {"a list is not replaced", "[]", "[]", "[]"},
        {"trailing text after the value is not copied", R"({"a":1} trailing)", "", "{\n  \"a\": 1\n}"},
        {"characters escaped for HTML, in keys too", R"({"<a&b>":"x<y","\u0026":"DEL"})", "",
         "{\n  \"\\u003ca\\u0026b\\u003e\": \"x\\u003cy\",\n  \"\\u0026\": \"DEL\\u007f\"\n}"},
        {"white space of every kind between tokens", "\t[ \r\n[ ] ,{\n}, [ true ,false,null ] ]\n", "",
         "[\n  [],\n  {},\n  [\n    true,\n    false,\n    null\n  ]\n]"},
        {"a value that is not a container", R"(  "top"  )", "", R"("top")"},
        {"a number at the top", "-1.5e3 ", "", "-1.5e3"},
        {"a number at the top ends where its grammar says", "00,1", "", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(json::Validate(c.text, json::Trailing::Ignore));
        EXPECT_EQ(json::Reindent(c.text, 2, c.nullAs), c.want);
    }
}

// reindent copies text token by token; a reader and a Writer give the
// reference.
TEST(JsonReindent, WritesWhatAReaderAndAWriterWrite) {
    const std::string deep = std::string(200, '[') + R"({"k":"v\n"})" + std::string(200, ']');
    // Larger than a block of output, with the escaped characters and long
    // strings falling on every side of a block's end.
    std::string large = "[";
    for (int i = 0; i < 3000; ++i) {
        if (i > 0) large += ",";
        large += R"({"name":"cluster-)" + std::to_string(i) + R"(","note":"a<b\u00e9)" + std::string(i % 97, 'x') +
                 R"(","n":)" + std::to_string(i * 7) + R"(,"tags":[true,null,{}]})";
    }
    large += "]";
    // Strings about as long as the most copied in one piece, and one that
    // ends a few bytes before the text does.
    std::string longStrings = "[";
    for (int n = 240; n < 272; ++n) longStrings += "\"" + std::string(static_cast<std::size_t>(n), 'y') + "\",";
    longStrings += "\"end\"]";
    const std::string texts[] = {
        large,
        longStrings,
        R"("short at the end")",
        R"({"a":[1,{"b":[]},{"c":{}},"\u00e9\u2028"],"d":"\ud800","e\"f":-0.0E+1})",
        "[\"caf\xc3\xa9\",\"\xe2\x80\xa9\",\"\xc3\"]",
        deep,
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 100));
        ASSERT_TRUE(json::Validate(text, json::Trailing::Ignore));
        for (const int indent : {0, 2, 4}) {
            std::string want;
            json::Writer writer(want, indent);
            json::Cursor cursor(text);
            json::CopyValue(cursor, writer);
            EXPECT_EQ(json::Reindent(text, indent), want) << "indent " << indent;
        }
    }
}

// DEL and the C1 controls (U+0080 to U+009F) are commands to a terminal as
// ESC is: they leave as \u escapes however the service wrote them, at every
// place within the sixteen bytes that are looked at together, and the text
// reads back the same.
TEST(JsonReindent, EscapesDeleteAndC1Controls) {
    struct Case {
        const char* name;
        std::string raw;     // as the service writes it inside a string
        std::string escaped;
    };
    const Case cases[] = {
        {"DEL", "\x7F", "\\u007f"},
        {"DEL written escaped", "\\u007f", "\\u007f"},
        {"CSI", "\xC2\x9B", "\\u009b"},
        {"the first C1 control", "\xC2\x80", "\\u0080"},
        {"NEL written escaped", "\\u0085", "\\u0085"},
        {"the last C1 control", "\\u009F", "\\u009f"},
        {"no-break space is text", "\xC2\xA0", "\xC2\xA0"},
    };
    for (const Case& c : cases) {
        for (std::size_t before = 0; before < 18; ++before) {
            SCOPED_TRACE(std::string(c.name) + " after " + std::to_string(before));
            const std::string head(before, 'a');
            const std::string text = "{\"name\":\"" + head + c.raw + "2J" + std::string(20, 'b') + "\"}";
            const std::string copied = json::Reindent(text, 0);
            EXPECT_EQ(copied, "{\"name\":\"" + head + c.escaped + "2J" + std::string(20, 'b') + "\"}");
            const auto sent = json::Parse(text), written = json::Parse(copied);
            ASSERT_TRUE(sent && written) << copied;
            EXPECT_EQ(*written, *sent);
        }
    }
}

TEST(JsonReindent, CompactWhenIndentIsZero) {
    EXPECT_EQ(json::Reindent(R"( { "b" : [ 1 , 2 ] , "a" : "x" } )", 0), R"({"b":[1,2],"a":"x"})");
}

}  // namespace
