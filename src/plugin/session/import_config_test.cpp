/*
 * Runs the endpoint check against local test servers and unreachable addresses, and compares the
 * exact error text where it is predictable. The fixture supplies settings held in memory and keeps
 * the two environment variables from interfering, so each test decides which endpoint and version
 * are used.
 */
#include <gtest/gtest.h>

#include "plugin/session/configuration.h"
#include "support/memory_persistor.h"
#include "support/temp_home.h"
#include "support/raw_server.h"
#include "support/test_server.h"

namespace {

using testsupport::MemoryPersistor;
using testsupport::ScopedEnv;
using testsupport::Reply;
using testsupport::TestServer;

// Has the same eleven keys the check decodes, each with a string, so it decodes without error; the
// values themselves are not examined.
constexpr const char* PublicConfig =
    R"({"uaa_url":"u","nubira_url":"n","uaa_client_id":"cf","uaa_client_secret":"","iam_url":"i","iam_papurl":"p",)"
    R"("iam_pdpurl":"d","iam_client_id":"nb","iam_client_secret":"nb","env_name":"prod","acct_url":"a"})";

class ImportConfig : public ::testing::Test {
protected:
    std::unique_ptr<pluginsdk::PluginConfig> settings(const std::string& endpoint) {
        auto config = pluginsdk::NewPluginConfigFromPersistor(std::make_shared<MemoryPersistor>("{}"));
        // EXPECT and not ASSERT, since a fatal assertion needs a function that returns void.
        EXPECT_TRUE(config->Set("api-endpoint", endpoint));
        return config;
    }
    // Cleared for each test because a variable overrides the stored setting of the same name; one
    // left in the developer's shell would redirect the requests.
    ScopedEnv endpoint_{"api-endpoint", std::nullopt};
    ScopedEnv version_{"api-version", std::nullopt};
};

TEST_F(ImportConfig, AnswersOfTheService) {
    struct Case {
        const char* name;
        Reply reply;
        const char* wantError;  // nullptr: reachable
    };
    // The first four rows pair a body with its status; the last two are 200 answers that must fail
    // on their body alone.
    const Case cases[] = {
        {"public configuration", Reply{200, PublicConfig, "application/json", {}, {}}, nullptr},
        {"error message wins", Reply{404, R"({"errorMessage":"No such version","errorCode":404})", "application/json", {}, {}},
         "No such version"},
        {"non-2xx JSON without a message is still a failure", Reply{500, R"({"incidentID":"i-1"})", "application/json", {}, {}},
         "Error response from server. Status code: 500; message: {\"incidentID\":\"i-1\"}"},
        {"non-2xx that is not JSON", Reply{502, "<html>bad gateway</html>", "text/html", {}, {}},
         "Error response from server. Status code: 502; message: <html>bad gateway</html>"},
        {"empty success", Reply{200, "", "application/json", {}, {}}, "empty response body"},
        {"success of another shape", Reply{200, R"({"uaa_url":3})", "application/json", {}, {}},
         "json: cannot unmarshal number 3 into field \"uaa_url\" of type string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each row, so that the last request inspected below belongs to this row.
        TestServer server;
        // No version is set here, so this path also pins the default, v1.
        server.Route("GET", "/v1/config", c.reply);
        auto config = settings(server.URL());
        const Status status = session::ImportConfigFromHalvoAPI(*config, rest::SystemClientFor);
        if (!c.wantError) {
            EXPECT_TRUE(status) << status.error().message;
        } else {
            // Must be fatal: error() may only be read when the status holds a failure.
            ASSERT_FALSE(status);
            EXPECT_EQ(status.error().message, c.wantError);
        }
        const auto got = server.LastRequest();
        EXPECT_EQ(got.Header("Accept"), "application/json");
        // The probe carries no login token, whatever the answer turns out to be.
        EXPECT_FALSE(got.HasHeader("Authorization"));
    }
}

TEST_F(ImportConfig, VersionFromTheEnvironment) {
    TestServer server;
    server.Route("GET", "/v2/config", Reply{200, PublicConfig, "application/json", {}, {}});
    auto config = settings(server.URL());
    // The stored v1 competes with v2 from the environment. Only /v2/config is routed, so success
    // shows that the variable wins.
    ASSERT_TRUE(config->Set("api-version", "v1"));
    ScopedEnv version("api-version", "v2");
    EXPECT_TRUE(session::ImportConfigFromHalvoAPI(*config, rest::SystemClientFor));
}

TEST_F(ImportConfig, UnreachableEndpoints) {
    // The .invalid domain is reserved and never resolves, which keeps the lookup failure
    // reproducible.
    auto config = settings("http://halvo.nothing-here.invalid");
    const Status unresolved = session::ImportConfigFromHalvoAPI(*config, rest::SystemClientFor);
    ASSERT_FALSE(unresolved);
    EXPECT_EQ(unresolved.error().message, "dial tcp: lookup halvo.nothing-here.invalid: no such host");

    testsupport::RawServer closed("");
    config = settings(closed.URL());
    // Only the failure is asserted here, not its wording.
    EXPECT_FALSE(session::ImportConfigFromHalvoAPI(*config, rest::SystemClientFor));
}

}  // namespace
