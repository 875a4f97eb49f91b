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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(json::validate(c.text, json::Trailing::Ignore));
        EXPECT_EQ(json::reindent(c.text, 2, c.nullAs), c.want);
    }
}

TEST(JsonReindent, CompactWhenIndentIsZero) {
    EXPECT_EQ(json::reindent(R"( { "b" : [ 1 , 2 ] , "a" : "x" } )", 0), R"({"b":[1,2],"a":"x"})");
}

}  // namespace
