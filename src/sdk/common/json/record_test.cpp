/*
 * Runs the record codec on small values and compares the exact JSON text, the decoded members or
 * the error message. Two records carry most of the work: Sample mixes plain, optional, unwritten
 * and embedded members for both directions, while Hook is only encoded, with and without a mask.
 * The other tests use bare strings, lists and json::Value to reach the number, escaping and
 * nesting rules underneath. The tests share the record types but no objects, so they can run in
 * any order.
 */
#include "sdk/common/json/record.h"

#include <gtest/gtest.h>

namespace {

struct Detail {
    std::string Code, Description;
};
// Must stay in the namespace of Detail, because argument-dependent lookup finds it through the
// pointer's type. The pointer only selects the overload and is null when the codec calls it.
constexpr auto JSONFields(const Detail*) {
    return json::Fields(json::Field("code", &Detail::Code), json::Field("description", &Detail::Description));
}

// The embedded detail makes this record not flat, so its keys go through ReadMember, first exactly
// and then folded, instead of the in-order name table.
struct Sample {
    std::string Name;
    std::int64_t Count = 0;
    std::uint64_t Size = 0;
    bool Paid = false;
    double Ratio = 0;
    std::vector<std::string> Tags;
    std::optional<std::vector<std::string>> Repos;
    std::string Secret;
    std::string Note;
    std::optional<Detail> detail;
};
constexpr auto JSONFields(const Sample*) {
    // The order here, not that of the struct, decides the order of the encoded keys, so moving an
    // entry changes the expected strings below.
    return json::Fields(json::Field("name", &Sample::Name), json::Field("count", &Sample::Count),
                        json::Field("size", &Sample::Size), json::Field("isPaid", &Sample::Paid),
                        json::Field("ratio", &Sample::Ratio), json::Field("tags", &Sample::Tags),
                        json::Field("repos", &Sample::Repos), json::Field("secret", &Sample::Secret, json::NotOnWire),
                        json::Field("note", &Sample::Note, json::OmitEmpty), json::Embedded(&Sample::detail));
}

TEST(JsonEncode, WritesFieldsInDeclarationOrderWithFlags) {
    Sample s;
    s.Name = "a<b>&c\u2028";
    s.Count = -3;
    s.Secret = "hidden";
    // Repos is written as null because it is absent and lacks OmitEmpty. The empty note and absent
    // detail leave no key at all, and secret is never written.
    EXPECT_EQ(json::Encode(s),
              R"({"name":"a\u003cb\u003e\u0026c\u2028","count":-3,"size":0,"isPaid":false,"ratio":0,"tags":[],"repos":null})");
    s.Note = "n";
    s.detail = Detail{"C", "D"};
    // A list that is present but empty gives [], which the output keeps distinct from the null of
    // an absent one.
    s.Repos = std::vector<std::string>{};
    EXPECT_EQ(json::Encode(s),
              R"({"name":"a\u003cb\u003e\u0026c\u2028","count":-3,"size":0,"isPaid":false,"ratio":0,"tags":[],"repos":[],"note":"n","code":"C","description":"D"})");
}

struct Hook {
    std::string URL, Level, Token;
};
constexpr auto JSONFields(const Hook*) {
    return json::Fields(json::Field("url", &Hook::URL, json::Secret), json::Field("level", &Hook::Level),
                        json::Field("token", &Hook::Token, json::Secret | json::OmitEmpty));
}

TEST(JsonEncode, SecretFieldsAreMaskedOnlyWhenAsked) {
    Hook h{"https://hooks.example/T/B/x", "Warning", ""};
    EXPECT_EQ(json::Encode(h), R"({"url":"https://hooks.example/T/B/x","level":"Warning"})");
    // WriteMember tests OmitEmpty before the mask, so the empty token leaves no key even here.
    // Once it holds "t", the key appears with the mask as its value.
    EXPECT_EQ(json::EncodeMasked(h, "***"), R"({"url":"***","level":"Warning"})");
    h.Token = "t";
    EXPECT_EQ(json::EncodeMasked(h, "***"), R"({"url":"***","level":"Warning","token":"***"})");
    // The mask is held by the Writer, so it also reaches records nested inside a list.
    std::vector<Hook> list{h};
    EXPECT_EQ(json::EncodeMasked(list, "-"), R"([{"url":"-","level":"Warning","token":"-"}])");
}

TEST(JsonEncode, IndentsWithTwoSpacesAndKeepsEmptyContainersCompact) {
    json::Value::Object o{{"b", json::Value(1)}, {"a", json::Value(json::Value::Array{})}, {"c", json::Value(json::Value::Object{{"x", "y"}})}};
    // Members come out in key order, a, b, c, although the object was built as b, a, c.
    EXPECT_EQ(json::Encode(json::Value(o), 2), "{\n  \"a\": [],\n  \"b\": 1,\n  \"c\": {\n    \"x\": \"y\"\n  }\n}");
    EXPECT_EQ(json::Encode(json::Value(json::Value::Object{}), 2), "{}");
}

TEST(JsonEncode, NumberForms) {
    struct Case {
        double value;
        const char* json;
        const char* general;
        const char* plain;
    };
    // The three forms differ mainly in exponents: 1e-7 becomes 1e-7 in JSON, 1e-07 in the general
    // form with its two-digit exponent, and 0.0000001 in the plain form.
    const Case cases[] = {
        {3, "3", "3", "3"},
        {0.5, "0.5", "0.5", "0.5"},
        {1e6, "1000000", "1e+06", "1000000"},
        {123456, "123456", "123456", "123456"},
        {1e21, "1e+21", "1e+21", "1000000000000000000000"},
        {1e-7, "1e-7", "1e-07", "0.0000001"},
        {-2.25, "-2.25", "-2.25", "-2.25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(json::FormatNumber(c.value), c.json);
        EXPECT_EQ(json::FormatGeneral(c.value), c.general);
        EXPECT_EQ(json::FormatPlain(c.value), c.plain);
    }
}

TEST(JsonDecode, Rules) {
    struct Case {
        const char* name;
        const char* input;
        std::string wantName;
        std::int64_t wantCount;
        const char* wantError;  // substring, or empty for success
    };
    // Integers must use up the whole number text: for 2.5, from_chars stops at the dot after
    // reading 2, so an error is reported and count stays 7. The twenty-digit value fails earlier,
    // as out of range for int64.
    const Case cases[] = {
        {"exact keys", R"({"name":"x","count":2})", "x", 2, ""},
        {"keys without regard to case", R"({"NAME":"x","Count":2})", "x", 2, ""},
        {"escaped key", R"({"na\u006De":"x","count":2})", "x", 2, ""},
        {"unknown keys ignored", R"({"other":[1,{"a":"}"}],"name":"x"})", "x", 7, ""},
        {"keys in another order", R"({"isPaid":true,"count":2,"size":1,"name":"x"})", "x", 2, ""},
        {"key a prefix of a name, or longer", R"({"nam":"y","names":"z","name":"x","counts":1})", "x", 7, ""},
        {"white space around keys", "{ \"name\" :\t\"x\" ,\n\"count\" : 2 }", "x", 2, ""},
        {"unknown key between known ones", R"({"name":"x","other":1,"count":2})", "x", 2, ""},
        {"absent fields untouched", R"({})", "keep", 7, ""},
        {"null reads as empty", R"({"name":null,"count":null})", "", 0, ""},
        {"fraction for integer", R"({"count":2.5,"name":"still"})", "still", 7, "number 2.5 into field \"count\" of type int64"},
        {"number for text", R"({"name":5,"count":3})", "keep", 3, "number 5 into field \"name\" of type string"},
        {"text for integer", R"({"count":"3"})", "keep", 7, "string into field \"count\" of type int64"},
        {"overflow", R"({"count":99999999999999999999})", "keep", 7, "number 99999999999999999999"},
        {"array for record", R"([1])", "keep", 7, "cannot unmarshal array into value"},
        {"invalid JSON changes nothing", R"({"name":"x",)", "keep", 7, "unexpected end of JSON input"},
        {"trailing data", R"({"name":"x"} x)", "keep", 7, "after top-level value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sample s;
        // Non-empty starting values tell an untouched field ("keep", 7) from one that null has
        // reset ("", 0).
        s.Name = "keep";
        s.Count = 7;
        auto r = json::Decode(c.input, s);
        if (*c.wantError) {
            ASSERT_FALSE(r);
            EXPECT_NE(r.error().message.find(c.wantError), std::string::npos) << r.error().message;
        } else {
            EXPECT_TRUE(r) << r.error().message;
        }
        // Checked after failures too: a type error still stores the other fields, while invalid
        // JSON leaves the target as it was, because Decode works on a copy.
        EXPECT_EQ(s.Name, c.wantName);
        EXPECT_EQ(s.Count, c.wantCount);
    }
}

TEST(JsonDecode, FirstErrorReturnedAndOtherFieldsDecoded) {
    Sample s;
    // The bad name comes second, so TypeError ignores it, and ReadField adds no name to the path
    // because an error was already present.
    auto r = json::Decode(R"({"count":"a","name":1,"isPaid":true})", s);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().message.find("\"count\""), std::string::npos);
    EXPECT_TRUE(s.Paid);
}

TEST(JsonDecode, UnsignedRejectsNegative) {
    Sample s;
    // For an unsigned target from_chars accepts no minus sign, so -1 is an error and does not wrap
    // to a huge size.
    EXPECT_FALSE(json::Decode(R"({"size":-1})", s));
    // This is 2^64 - 1, the largest value that fits.
    EXPECT_TRUE(json::Decode(R"({"size":18446744073709551615})", s));
    EXPECT_EQ(s.Size, 18446744073709551615ull);
}

TEST(JsonDecode, EmbeddedPresentOnlyWithItsKeysAndNotOnWireIgnored) {
    Sample s;
    // A NotOnWire field matches no key, exact or folded, so "secret" is skipped like an unknown
    // one. Neither key belongs to Detail, so detail stays absent.
    ASSERT_TRUE(json::Decode(R"({"secret":"x","name":"n"})", s));
    EXPECT_FALSE(s.detail);
    EXPECT_EQ(s.Secret, "");
    // The folded match finds the key inside Detail, and TryField creates the absent record before
    // reading into it.
    ASSERT_TRUE(json::Decode(R"({"DESCRIPTION":"d"})", s));
    ASSERT_TRUE(s.detail);
    EXPECT_EQ(s.detail->Description, "d");
}

TEST(JsonDecode, StringsUnescapeAndRepairUtf8) {
    std::string out;
    ASSERT_TRUE(json::Decode(R"("a\u00e9\ud83d\ude00\n\"\/\ud800x")", out));
    EXPECT_EQ(out, "a\xC3\xA9\xF0\x9F\x98\x80\n\"/\xEF\xBF\xBDx");
    ASSERT_TRUE(json::Decode("\"\xff\"", out));
    EXPECT_EQ(out, "\xEF\xBF\xBD");
}

TEST(JsonDecode, ListOfRecordsWithNestedLists) {
    // Starts with one element to show that reading an array replaces the contents: three elements
    // result, not four.
    std::vector<Sample> list(1);
    ASSERT_TRUE(json::Decode(R"([{"name":"a","tags":["x","y","z"]}, {"NAME":"b"}, {}])", list));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].Tags, (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_EQ(list[1].Name, "b");
    EXPECT_EQ(list[2].Name, "");
}

// Strings are scanned several bytes at a time: every special byte must be
// found wherever it falls.
TEST(JsonDecode, SpecialBytesAtEveryOffset) {
    struct Case {
        const char* name;
        std::string raw;   // inside the quotes
        std::string want;  // decoded
        bool valid;
    };
    const Case specials[] = {
        {"escaped quote", "\\\"", "\"", true},
        {"escaped backslash", "\\\\", "\\", true},
        {"two-byte character", "\xC3\xA9", "\xC3\xA9", true},
        {"invalid byte", "\xFF", "\xEF\xBF\xBD", true},
        {"control character", "\x01", "", false},
        {"new line", "\n", "", false},
    };
    for (const Case& c : specials) {
        // Zero to 17 leading letters put the special byte at every position of a 16-byte block and
        // just beyond it.
        for (std::size_t before = 0; before < 18; ++before) {
            SCOPED_TRACE(std::string(c.name) + " after " + std::to_string(before));
            const std::string head(before, 'a');
            // The second string has no special byte, so it decodes correctly only if the first one
            // ended at its true closing quote.
            const std::string text = "[\"" + head + c.raw + "bcdefghij\", \"" + head + "\"]";
            std::vector<std::string> got;
            auto r = json::Decode(text, got);
            ASSERT_EQ(r.has_value(), c.valid);
            if (!c.valid) continue;
            EXPECT_EQ(got, (std::vector<std::string>{head + c.want + "bcdefghij", head}));
        }
    }
}

TEST(JsonEncode, EscapesAtEveryOffset) {
    struct Case {
        std::string raw;
        std::string want;
    };
    const Case specials[] = {
        {"\"", "\\\""}, {"\\", "\\\\"}, {"<", "\\u003c"}, {">", "\\u003e"}, {"&", "\\u0026"},
        {"\n", "\\n"}, {"\x01", "\\u0001"}, {"\x7F", "\\u007f"}, {"\xC2\x80", "\\u0080"},
        {"\xC2\x9B", "\\u009b"}, {"\xC2\xA0", "\xC2\xA0"}, {"\xC3\xA9", "\xC3\xA9"},
        {"\xFF", "\\ufffd"}, {"\xE2\x80\xA8", "\\u2028"},
    };
    for (const Case& c : specials) {
        for (std::size_t before = 0; before < 34; ++before) {
            SCOPED_TRACE(c.want + " after " + std::to_string(before));
            const std::string head(before, 'a');
            EXPECT_EQ(json::Encode(head + c.raw + "bcdefghijklmnopq"), "\"" + head + c.want + "bcdefghijklmnopq\"");
        }
    }
}

TEST(JsonDecode, TrailingIgnoredWhenAsked) {
    std::vector<std::string> list;
    ASSERT_TRUE(json::Decode(R"(["a"] garbage)", list, json::Trailing::Ignore));
    EXPECT_EQ(list, std::vector<std::string>{"a"});
    // Null resets the list, which still holds "a" from the decode above.
    ASSERT_TRUE(json::Decode("null", list));
    EXPECT_TRUE(list.empty());
}

TEST(JsonValue, RoundTripsAnyValue) {
    // The text is compact with its keys already sorted, which lets the encoded result equal it
    // exactly.
    const std::string text = R"({"a":[1,0.5,true,null,"s"],"b":{"c":{}}})";
    auto v = json::Parse(text);
    ASSERT_TRUE(v);
    EXPECT_EQ(json::Encode(*v), text);
    EXPECT_FALSE(json::Parse("[1,]"));
    // Deep nesting that is never closed has to come back as an error, not as a crash.
    EXPECT_FALSE(json::Parse(std::string(5000, '[')));
}

}  // namespace
