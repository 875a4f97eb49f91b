/*
 * Runs a small translation table through lookup and placeholder filling, then checks the
 * translator without entries and the texts FromJSON must refuse. The first test reads its cases
 * from the table built by sample; the others need no table.
 */
#include "plugin/i18n/translator.h"

#include <gtest/gtest.h>

#include <optional>

namespace i18n {
namespace {

// A file that fails to load is recorded as a test failure, and the empty translator returned
// instead lets the caller run on without touching a missing value.
Translator sample() {
    Result<Translator> translator = Translator::FromJSON("xx_XX", R"([
        {"id": "Plain", "translation": "Schlicht"},
        {"id": "Hello {{.Name}}", "translation": "Hallo {{.Name}}, {{.Name}}!"},
        {"id": "Two {{.A}} {{.B}}", "translation": "{{.B}} und {{.A}}"},
        {"id": "Only {{.Gone}}", "translation": "{{.Gone}}"},
        {"id": "Empty", "translation": ""},
        {"id": "Odd", "translation": "{{ .Name }} {{.}} {{.Name} {{"}
    ])");
    EXPECT_TRUE(translator) << translator.error().message;
    return translator ? *translator : Translator();
}

TEST(Translator, TranslatesAndFillsPlaceholders) {
    Translator t = sample();
    struct Case {
        const char* name;
        const char* id;
        std::optional<Args> args;
        const char* want;
    };
    const Case cases[] = {
        {"plain entry", "Plain", std::nullopt, "Schlicht"},
        {"plain entry ignores arguments", "Plain", Args{{"Name", "x"}}, "Schlicht"},
        {"no entry gives the id", "Not there {{.Name}}", Args{{"Name", "x"}}, "Not there {{.Name}}"},
        {"every occurrence filled", "Hello {{.Name}}", Args{{"Name", "Ana"}}, "Hallo Ana, Ana!"},
        {"order follows the translation", "Two {{.A}} {{.B}}", Args{{"A", "1"}, {"B", "2"}}, "2 und 1"},
        {"missing name", "Two {{.A}} {{.B}}", Args{{"A", "1"}}, "<no value> und 1"},
        {"no arguments", "Hello {{.Name}}", std::nullopt, "Hallo <no value>, <no value>!"},
        {"value kept as is", "Hello {{.Name}}", Args{{"Name", "{{.Name}} 100%s"}}, "Hallo {{.Name}} 100%s, {{.Name}} 100%s!"},
        {"empty result gives the id", "Only {{.Gone}}", Args{{"Gone", ""}}, "Only {{.Gone}}"},
        {"empty translation gives the id", "Empty", std::nullopt, "Empty"},
        {"malformed placeholders stay literal", "Odd", Args{{"Name", "n"}}, "{{ .Name }} {{.}} {{.Name} {{"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case without arguments takes the overload that passes null, which is not the same path
        // as an empty Args.
        EXPECT_EQ(c.args ? t(c.id, *c.args) : t(c.id), c.want);
    }
}

TEST(Translator, EmptyTranslatorShowsIds) {
    Translator none;
    EXPECT_EQ(none("Plain"), "Plain");
    // With no table the id comes back before any filling, so the placeholder stays although its
    // argument is given.
    EXPECT_EQ(none("Hello {{.Name}}", {{"Name", "x"}}), "Hello {{.Name}}");
}

// "{}" is valid JSON but not an array. The entry without a translation, the one with a number as
// id and the bare string all end at the same check for both texts.
TEST(Translator, RejectsMalformedFiles) {
    const char* files[] = {
        "",
        "{}",
        R"([{"id": "a"}])",
        R"([{"id": 1, "translation": "b"}])",
        R"(["a"])",
        R"([{"id": "a", "translation": "b"},])",
    };
    for (const char* text : files) {
        SCOPED_TRACE(text);
        Result<Translator> t = Translator::FromJSON("xx_XX", text);
        ASSERT_FALSE(t);
        EXPECT_TRUE(t.error().message.starts_with("translation file xx_XX: ")) << t.error().message;
    }
}

}  // namespace
}  // namespace i18n
