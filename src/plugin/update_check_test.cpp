/*
 * Runs the update check from cached settings to printed notice, with a fixed clock, settings held
 * in memory and a local server as the repository. The fixture's tests place a version and its
 * check time with cache(), call check(), and then look at the output, the number of requests or
 * the settings left behind. Environment variables belong to the whole process, so the fixture
 * clears the ones it uses before and after each test. The final test calls getVersion alone.
 */
#include "plugin/update_check.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "plugin/commands/services.h"
#include "plugin/models/command_metadata.h"
#include "plugin/plugin.h"
#include "sdk/common/rest/http_client.h"
#include "sdk/common/time/rfc3339.h"
#include "support/memory_persistor.h"
#include "sdk/nubira/terminal/color.h"
#include "support/fake_plugin_context.h"
#include "support/test_server.h"

namespace pel {
namespace {

using namespace std::chrono;
using testsupport::Reply;
using testsupport::TestServer;
using testsupport::Use;

// The runtime's clock returns this instant, so an age of exactly 86400 s can be tested without
// depending on when the test runs.
const system_clock::time_point Now = system_clock::from_time_t(1'800'000'000);
// The two setting names are listed as well, because a variable of that name takes precedence over
// the stored setting.
const char* const UpdateVariables[] = {"latest-version", "latest-version-checked", "PELORIN_PLUGIN_REPO_URL",
                                       "PELORIN_STAGING_PLATFORM_HOST", "PELORIN_UPDATE_CHECK"};

class UpdateCheck : public testing::Test {
protected:
    // Build 217 makes the running version 0.1.217, which the versions in the tests are chosen
    // around. Colors are off so that notices compare as plain text.
    void SetUp() override {
        for (const char* name : UpdateVariables) ::unsetenv(name);
        models::UseTranslation();
        pluginsdk::DynamicBuildNumber = "217";
        terminal::SetColorsEnabled(false);
        context_.apiEndpoint = "https://api.nubira.example";
        ::setenv("PELORIN_PLUGIN_REPO_URL", (server_.URL() + "/nb/list/pelorin-service").c_str(), 1);
    }
    void TearDown() override {
        for (const char* name : UpdateVariables) ::unsetenv(name);
    }

    // Stores a cached answer, as a previous process would have left it (the
    // environment of this process would otherwise win).
    void cache(const std::string& version, system_clock::time_point checked) {
        ::unsetenv("latest-version");
        ::unsetenv("latest-version-checked");
        ASSERT_TRUE(settings_->Set("latest-version", version));
        ASSERT_TRUE(settings_->Set("latest-version-checked", timing::FormatRFC3339(checked)));
    }

    // The notice printed by one check.
    std::string check() {
        // The UI, login and plug-in are made anew for each call, so a second check in the same
        // test sees what the first one stored, not objects it left in memory.
        std::istringstream in;
        std::ostringstream out;
        terminal::TerminalUI ui(in, out);
        session::Login login(context_.HostConfig(), runtime_);
        commands::Services services{ui, out, context_, runtime_, login, out};
        PelPlugin().CheckPluginVersion(services);
        return out.str();
    }

    // The text passed to Say ends with one line break and Say adds another, hence the two at the
    // end.
    static std::string notice(const std::string& version, const std::string& repo = "Nubira") {
        return "\nPlugin version " + version + " is now available. To update please run: nb plugin update pelorin-service -r " +
               repo + "\n\n";
    }

    // The HTTP client is the real one, so requests do travel to server_; only the clock is
    // replaced.
    Runtime runtime_{.httpClient = rest::SystemClientFor, .now = [] { return Now; }};
    TestServer server_;
    // The order of these three members matters: settings_ is built from persistor_ and context_
    // from settings_, and members are initialized in the order they are declared.
    std::shared_ptr<testsupport::MemoryPersistor> persistor_ = std::make_shared<testsupport::MemoryPersistor>("{}");
    std::unique_ptr<pluginsdk::PluginConfig> settings_ = pluginsdk::NewPluginConfigFromPersistor(persistor_);
    testsupport::FakePluginContext context_{settings_.get()};
};

// Ten hours old, exactly at the limit and one hour ahead of the clock are all fresh. Each version
// is above 0.1.217, so the notice shows that the cached text was the one used.
TEST_F(UpdateCheck, FreshCacheAnswersWithoutARequest) {
    cache("0.1.250", Now - hours(10));
    EXPECT_EQ(check(), notice("0.1.250"));
    cache("0.1.251", Now - seconds(86400));
    EXPECT_EQ(check(), notice("0.1.251"));
    cache("0.1.252", Now + hours(1));
    EXPECT_EQ(check(), notice("0.1.252"));
    EXPECT_EQ(server_.RequestCount(), 0u);
}

TEST_F(UpdateCheck, StaleOrUnreadableCacheIsFetchedAgain) {
    server_.Route("GET", "/nb/list/pelorin-service",
                 Reply{200, R"([{"version":"0.1.200","updated":"x"},{"version":"0.1.230","updated":"y"}])"});
    struct Case {
        const char* name;
        std::string version;
        system_clock::time_point checked;
    };
    // The first row misses the limit by one second. The second is recent enough, but getVersion
    // refuses its two parts.
    const Case cases[] = {
        {"one second too old", "0.1.250", Now - seconds(86401)},
        {"two-part version", "0.1", Now - hours(1)},
    };
    std::size_t requests = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cache(c.version, c.checked);
        EXPECT_EQ(check(), notice("0.1.230"));
        // Both rows share one server, so the count runs on: 1 after the first row, 2 after the
        // second.
        EXPECT_EQ(server_.RequestCount(), ++requests);
        EXPECT_EQ(settings_->GetString("latest-version").value_or(""), "0.1.230");
        EXPECT_EQ(settings_->GetString("latest-version-checked").value_or(""), timing::FormatRFC3339(Now));
    }
    // Looks at the persisted text itself, which is what a later process would start from.
    ASSERT_TRUE(persistor_->Text());
    EXPECT_NE(persistor_->Text()->find("\"latest-version\": \"0.1.230\""), std::string::npos);
}

// Against 0.1.217 these are the equal version, one lower in the minor part and one lower in the
// build.
TEST_F(UpdateCheck, NoNoticeForEqualOrLowerVersions) {
    for (const char* version : {"0.1.217", "0.0.9", "0.1.216"}) {
        cache(version, Now);
        EXPECT_EQ(check(), "") << version;
    }
}

// A failed check is remembered for a day like an answer, keeping what was
// known before, so a repository that does not answer is not asked (and
// waited for) on every command.
TEST_F(UpdateCheck, FailedChecksAreSilentAndRemembered) {
    struct Case {
        const char* name;
        Reply reply;
    };
    // Each reply leaves fetchLatest without a version at a different step: the status, the
    // decoding, the empty list and getVersion.
    const Case cases[] = {
        {"server error", Reply{500, "oops"}},
        {"not JSON", Reply{200, "<html>"}},
        {"empty list", Reply{200, "[]"}},
        {"unparseable version", Reply{200, R"([{"version":"1.2"}])"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A server for each row lets its request count start at zero.
        TestServer failing;
        failing.Route("GET", "/nb/list/pelorin-service", c.reply);
        ::setenv("PELORIN_PLUGIN_REPO_URL", (failing.URL() + "/nb/list/pelorin-service").c_str(), 1);
        // Two days old forces a fetch. Since 0.1.100 is below the running version, keeping it
        // prints no notice.
        cache("0.1.100", Now - hours(48));
        EXPECT_EQ(check(), "");
        EXPECT_EQ(settings_->GetString("latest-version").value_or(""), "0.1.100");
        EXPECT_EQ(settings_->GetString("latest-version-checked").value_or(""), timing::FormatRFC3339(Now));
        // The first check stored the current time with the old version, so this one is answered
        // from the cache and the count stays at 1.
        EXPECT_EQ(check(), "");
        EXPECT_EQ(failing.RequestCount(), 1u);
    }
}

TEST_F(UpdateCheck, UnreachableOrSlowRepositoryIsSilentAndRemembered) {
    // The slow answer would name a newer version, but only after the limit.
    server_.Route("GET", "/nb/list/pelorin-service", Reply{200, R"([{"version":"0.1.999"}])", "application/json", {}, seconds(5)});
    // The first address stands for a repository that cannot be reached; the second accepts the
    // request but answers after 5 s, past the 3 s limit.
    for (const std::string& url : {std::string("http://127.0.0.1:1"), server_.URL()}) {
        SCOPED_TRACE(url);
        // An empty version counts as no cache however recent its time, so both rows ask the
        // repository. With nothing known before, 0.0.0 is what gets stored.
        cache("", Now);
        ::setenv("PELORIN_PLUGIN_REPO_URL", (url + "/nb/list/pelorin-service").c_str(), 1);
        EXPECT_EQ(check(), "");
        EXPECT_EQ(settings_->GetString("latest-version").value_or(""), "0.0.0");
        EXPECT_EQ(settings_->GetString("latest-version-checked").value_or(""), timing::FormatRFC3339(Now));
    }
    // Only the second address leads to this server.
    EXPECT_EQ(server_.RequestCount(), 1u);
}

TEST_F(UpdateCheck, TurnedOffSendsNothingAndSaysNothing) {
    server_.Route("GET", "/nb/list/pelorin-service", Reply{200, R"([{"version":"0.1.999"}])"});
    for (const char* value : {"off", "OFF", "false", "0"}) {
        SCOPED_TRACE(value);
        ::setenv("PELORIN_UPDATE_CHECK", value, 1);
        // A stale cache would normally cause a request, so the count of zero below shows that the
        // switch was honored.
        cache("0.1.300", Now - hours(48));
        EXPECT_EQ(check(), "");
    }
    EXPECT_EQ(server_.RequestCount(), 0u);
    ::setenv("PELORIN_UPDATE_CHECK", "on", 1);
    // The counterpart: "on" is not one of the values that turn the check off. The notice names the
    // server's 0.1.999 and not the cached 0.1.300, so a fetch took place.
    EXPECT_EQ(check(), notice("0.1.999"));
}

TEST_F(UpdateCheck, EnvironmentOverridesTheCachedText) {
    cache("0.1.100", Now);
    ::setenv("latest-version", "0.1.300", 1);
    // The check time still comes from the settings and is fresh, so the version from the
    // environment is used without a request.
    EXPECT_EQ(check(), notice("0.1.300"));
}

TEST_F(UpdateCheck, StagingFormsOfTheListAndTheCommand) {
    ::unsetenv("PELORIN_PLUGIN_REPO_URL");
    EXPECT_EQ(PluginListURL(false), "https://plugins.nubira.example/nb/list/pelorin-service");
    EXPECT_EQ(PluginListURL(true), "https://plugins.stage1.nubira.example/nb/list/pelorin-service");
    context_.apiEndpoint = "https://api.stage1.nubira.example";
    EXPECT_TRUE(IsStaging(context_));
    // A fresh entry keeps this check from asking the staging address; only the command in the
    // notice is of interest.
    cache("0.2.0", Now);
    EXPECT_EQ(check(), notice("0.2.0", "stage"));
}

TEST(UpdateCheckVersions, ParsesThreeParts) {
    struct Case {
        const char* text;
        bool ok;
        pluginsdk::VersionType want;
    };
    // Two and four parts fail, as does the empty text. An unreadable part becomes 0, and a sign in
    // front of a number is accepted.
    const Case cases[] = {{"0.1.230", true, {0, 1, 230}}, {"1.2.x", true, {1, 2, 0}}, {"0.1", false, {}},
                          {"1.2.3.4", false, {}},         {"", false, {}},           {"-1.+2.3", true, {-1, 2, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto v = getVersion(c.text);
        ASSERT_EQ(v.has_value(), c.ok);
        if (c.ok) EXPECT_EQ(v->String(), c.want.String());
        else EXPECT_EQ(v.error().message, "could not parse version string");
    }
}

}  // namespace
}  // namespace pel
