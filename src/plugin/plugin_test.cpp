/*
 * Checks the handshake document as the host receives it, first as text and then parsed. The build
 * number lives in a global that GetMetadata reads through PluginVersion, so each test sets it
 * before it asks for the metadata.
 */
#include "sdk/plugin/start.h"

#include <gtest/gtest.h>

#include "plugin/commands/command.h"
#include "plugin/models/command_metadata.h"
#include "plugin/plugin.h"
#include "sdk/common/json/reader.h"

namespace {

std::string document() {
    // Installs the default translation, because another test in the same process may have left its
    // own. The texts expected below are therefore the message ids.
    models::UseTranslation();
    pel::PelPlugin plugin;
    return pluginsdk::MetadataDocument(plugin.GetMetadata());
}

TEST(Handshake, DocumentIsOneCompactJsonObject) {
    // Must be set before document() is called; it appears in the text as "Build":217.
    pluginsdk::DynamicBuildNumber = "217";
    const std::string text = document();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.front(), '{');
    EXPECT_EQ(text.back(), '}');
    EXPECT_EQ(text.find('\n'), std::string::npos);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test that also fixes the order of the keys.
    EXPECT_EQ(text.rfind(R"({"Name":"pelorin-service","Version":{"Major":0,"Minor":1,"Build":217},)"
                         R"("MinCliVersion":{"Major":0,"Minor":4,"Build":9},)"
                         R"("Namespaces":[{"Name":"pel","Description":"Plug-in for the Korvane Nubira Pelorin Service"}],)"
                         R"("Commands":[{"Namespace":"pel","Name":"api","Alias":"",)",
                         0),
              0u);
    EXPECT_NE(text.find(R"("Usage":"nubira pel cluster-subnet-add \u003ccluster name or id\u003e \u003csubnet id\u003e",)"
                        R"("Flags":[]})"),
              std::string::npos);
    // The raw strings with the delimiter x hold a closing bracket followed by a quote, as in
    // "(default 60m)", which would end a plain raw string too early.
    EXPECT_NE(text.find(R"("Usage":"nb pel cluster-rm \u003cname or id\u003e","Flags":[{"Name":"f",)"
                        R"("Description":"Force cluster removal, no user prompt","HasValue":false},)"
                        R"({"Name":"wait","Description":"Wait until the change has settled","HasValue":false},)"
                        R"x({"Name":"timeout","Description":"How long to wait at most, such as 90s, 45m or 1h30m )x"
                        R"x((default 60m)","HasValue":true},{"Name":"kubeconfig","Description":"The kubeconfig file )x"
                        R"(to remove the cluster's entries from instead of the one kubectl uses","HasValue":true},)"
                        R"({"Name":"json","Description":)"
                        R"("With --wait, print the cluster as JSON once it has settled","HasValue":false}]})"),
              std::string::npos);
    EXPECT_NE(text.find(R"("Name":"clusters","Alias":"","Description":"View details for all clusters",)"
                        R"("Usage":"nb pel clusters","Flags":[{"Name":"json","Description":"Print the result as JSON",)"
                        R"("HasValue":false},{"Name":"output","Description":"Output format: table (the default), )"
                        R"(wide, json, yaml or name","HasValue":true},{"Name":"o","Description":"Output format: )"
                        R"(table (the default), wide, json, yaml or name","HasValue":true},{"Name":"no-headers",)"
                        R"("Description":"With the table or wide format, print the rows without the header line",)"
                        R"("HasValue":false}]})"),
              std::string::npos);

    // Parsing shows that the escapes and the nesting form valid JSON, which the text searches
    // above can't prove.
    auto parsed = json::Parse(text);
    ASSERT_TRUE(parsed) << parsed.error().message;
    const auto& commands = parsed->AsObject().at("Commands").AsArray();
    ASSERT_EQ(commands.size(), ::commands::AllCommands().size());
    for (std::size_t i = 1; i < commands.size(); ++i) {
        EXPECT_LT(commands[i - 1].AsObject().at("Name").AsString(), commands[i].AsObject().at("Name").AsString());
    }
    for (const auto& command : commands) {
        EXPECT_TRUE(command.AsObject().at("Flags").IsArray());
    }
    // Index 0 is api, the first name in byte order.
    const auto& apiFlags = commands[0].AsObject().at("Flags").AsArray();
    ASSERT_EQ(apiFlags.size(), 2u);
    EXPECT_EQ(apiFlags[0].AsObject().at("Name").AsString(), "skip-ssl-validation");
    EXPECT_FALSE(apiFlags[0].AsObject().at("HasValue").AsBool());
    EXPECT_EQ(apiFlags[1].AsObject().at("Name").AsString(), "api-version");
    EXPECT_TRUE(apiFlags[1].AsObject().at("HasValue").AsBool());
}

TEST(Handshake, BuildNumber) {
    struct Case {
        const char* build;
        std::int64_t want;
    };
    // A sign is accepted, so "+5" gives 5 and "-3" gives -3. Trailing letters spoil the whole
    // number: "12a" gives 0 and not 12.
    const Case cases[] = {{"217", 217}, {"", 10000}, {"+5", 5}, {"-3", -3}, {"12a", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.build);
        // The version follows the variable on each call, so the number isn't fixed by the first
        // metadata the process builds.
        pluginsdk::DynamicBuildNumber = c.build;
        pel::PelPlugin plugin;
        EXPECT_EQ(plugin.GetMetadata().Version.Build, c.want);
    }
    pluginsdk::DynamicBuildNumber = "";
    (void)pluginsdk::BuildNumber();
    // BuildNumber doesn't just return its default but stores it in the variable as well.
    EXPECT_EQ(pluginsdk::DynamicBuildNumber, "10000");
    EXPECT_EQ(pluginsdk::PluginBuildNumber, "217");
    EXPECT_EQ((pluginsdk::VersionType{0, 1, 217}.String()), "0.1.217");
}

}  // namespace
