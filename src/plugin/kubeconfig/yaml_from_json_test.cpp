// JSON written again as YAML: the values a YAML reader gets back, and the
// texts it would take for something else.

#include "plugin/kubeconfig/yaml_from_json.h"

#include <gtest/gtest.h>

namespace kubeconfig {
namespace {

TEST(YAMLFromJSON, WritesTheValuesInTheirOrder) {
    struct Case {
        const char* json;
        const char* yaml;
    };
    const Case cases[] = {
        {R"({"z":1,"a":{"b":[true,false,null]}})", "z: 1\na:\n  b:\n  - true\n  - false\n  - null\n"},
        {"[]", "[]\n"},
        {"{}", "{}\n"},
        {R"([{"a":[],"b":{}}])", "- a: []\n  b: {}\n"},
        // YAML 1.1 floats have a dot and a signed exponent; integers stay.
        {"[1e5,2.5E-3,-7,0.5,12345678901234567890]", "- 1.0e+5\n- 2.5e-3\n- -7\n- 0.5\n- 12345678901234567890\n"},
        // Texts that would read as a boolean, a number, null, a date or a
        // key of their own are quoted; the rest is left plain where YAML
        // allows it.
        {R"(["yes","No","ON","y","0123","1.5","-x",".inf","null","~","","2026-01-02","=","<<"])",
         "- \"yes\"\n- \"No\"\n- \"ON\"\n- \"y\"\n- \"0123\"\n- \"1.5\"\n- \"-x\"\n- \".inf\"\n- \"null\"\n- \"~\"\n"
         "- \"\"\n- \"2026-01-02\"\n- \"=\"\n- \"<<\"\n"},
        {R"(["a:b","a: b","#c","plain text","yesterday","nullable"])",
         "- a:b\n- 'a: b'\n- '#c'\n- plain text\n- yesterday\n- nullable\n"},
        // Keys follow the same rule.
        {R"({"yes":"no","1":"x"})", "\"yes\": \"no\"\n\"1\": x\n"},
        // Escapes are decoded, and what a terminal would obey is escaped by
        // YAML's own rules; other characters stay as they are, and a line
        // feed is a blank line in a quoted text.
        {R"(["caf\u00e9 \u6771\u4eac","a\u001bb","two\nlines"])",
         "- café 東京\n- \"a\\eb\"\n- 'two\n\n  lines'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const Result<std::string> yaml = YAMLFromJSON(c.json);
        ASSERT_TRUE(yaml) << yaml.error().message;
        EXPECT_EQ(*yaml, c.yaml);
    }
}

TEST(YAMLFromJSON, RefusesWhatIsNotOneJSONValue) {
    for (const char* json : {"", "[1,", "{\"a\" 1}", "[1] [2]"}) {
        SCOPED_TRACE(json);
        EXPECT_FALSE(YAMLFromJSON(json));
    }
}

}  // namespace
}  // namespace kubeconfig
