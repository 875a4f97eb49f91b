// The commands that set the plug-in up: api and init choose and check the
// service endpoint and keep it in the plug-in's settings; credentials-set
// and credentials-unset hand the Tavrix credentials to the service.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <string>
#include <vector>

#include "plugin_home.h"
#include "support/e2e.h"

namespace {

using e2e::PluginHome;
using e2e::ServiceRequests;
using e2e::Summaries;
using testsupport::HalvoSim;
using Lines = std::vector<std::string>;

// Nothing listens on port 1 of the loopback address.
const std::string DeadEndpoint = "http://127.0.0.1:1";

// Builds the table that api prints when it gets no argument. The labels are padded by hand to one
// common width and each value is followed by three blanks, so tests that compare with it are exact
// down to the trailing spaces.
std::string showForm(const std::string& endpoint, const std::string& version, const std::string& skipSSL) {
    return "                          \n"
           "API Endpoint:          " + endpoint + "   \n"
           "API Version:           " + version + "   \n"
           "Skip SSL Validation:   " + skipSSL + "   \n";
}

// Gives a visible marker for a setting that is missing or of another kind, so that a failed
// comparison prints it. It also tells a missing setting from one stored as an empty text.
std::string text(const json::Value& value) { return value.IsString() ? value.AsString() : "<not text>"; }

// True when some file below dir holds needle.
bool anyFileHolds(const std::filesystem::path& dir, const std::string& needle) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        // Folders are skipped as entries, but the iterator still descends into them, so files at
        // any depth are searched.
        if (entry.is_regular_file() && e2e::ReadFile(entry.path()).find(needle) != std::string::npos) return true;
    }
    return false;
}

TEST(ApiCommand, ShowFormOnAFreshHomeShowsTheDefaults) {
    HalvoSim sim;
    PluginHome home(sim, PluginHome::Login::LoggedOut);
    auto run = home.Run({"api"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, showForm("https://pelorin.us-south.nubira.example", "v1", "false"));
    // Showing the form sends nothing to the service; the values come from settings and defaults
    // alone.
    EXPECT_TRUE(ServiceRequests(sim).empty());
}

TEST(ApiCommand, SetFormStoresAllThreeSettingsAndChecksTheEndpoint) {
    HalvoSim sim;
    PluginHome home(sim, PluginHome::Login::LoggedOut);

    auto run = home.Run({"api", sim.URL(), "--skip-ssl-validation", "--api-version", "v1"});
    EXPECT_EQ(run.Status, 0) << run.Out;
    EXPECT_EQ(run.Out, "Setting the API endpoint to " + sim.URL() + "...\nOK\n");
    // The kind is checked before the value: the flag has to be stored as a boolean, so the text
    // "true" would fail here.
    EXPECT_EQ(home.Setting("api-skip-ssl-validation").IsBool() && home.Setting("api-skip-ssl-validation").AsBool(), true);
    // A separate run prints the form, so the values must have outlived the run that set them.
    EXPECT_EQ(home.Run({"api"}).Out, showForm(sim.URL(), "v1", "true"));

    // The check asks for the public configuration, without credentials.
    const auto requests = ServiceRequests(sim);
    ASSERT_EQ(Summaries(requests), Lines{"GET /v1/config"});
    EXPECT_FALSE(requests[0].HasHeader("Authorization"));
    EXPECT_EQ(requests[0].Header("Accept"), "application/json");

    // A set without flags brings version and skip-SSL back to their defaults.
    home.WriteSettings(R"({"api-endpoint":"https://old.example","api-version":"v7","api-skip-ssl-validation":true})");
    // The settings written above differ from the defaults in all three places, so a value that was
    // merely left alone would show up in the checks below.
    run = home.Run({"api", sim.URL()});
    EXPECT_EQ(run.Status, 0) << run.Out;
    EXPECT_EQ(text(home.Setting("api-endpoint")), sim.URL());
    EXPECT_EQ(text(home.Setting("api-version")), "v1");
    // A missing key would fail this check, so the default false has to be written out and not just
    // implied by removing the setting.
    EXPECT_TRUE(home.Setting("api-skip-ssl-validation").IsBool());
    EXPECT_FALSE(home.Setting("api-skip-ssl-validation").AsBool());
    EXPECT_EQ(home.Run({"api"}).Out, showForm(sim.URL(), "v1", "false"));
}

TEST(ApiCommand, ADeadEndpointFailsButStaysStored) {
    HalvoSim sim;
    PluginHome home(sim, PluginHome::Login::LoggedOut);
    // Version v2 is not the default, so the form at the end can only show it if the flag was
    // stored in spite of the failure.
    auto run = home.Run({"api", DeadEndpoint, "--api-version", "v2"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "Setting the API endpoint to " + DeadEndpoint + "...\nFAILED\nThe endpoint could not be accessed: " +
                           DeadEndpoint + "\n\n\n");
    EXPECT_EQ(home.Run({"api"}).Out, showForm(DeadEndpoint, "v2", "false"));
}

TEST(ApiCommand, AnEndpointThatAnswersWithAnErrorFails) {
    HalvoSim sim;
    PluginHome home(sim, PluginHome::Login::LoggedOut);
    // The simulator can be reached here, so the failure comes from the 503 alone. The exact output
    // below has the same text as for a dead endpoint and does not pass on the message from the
    // answer.
    sim.SetFaults(R"({"path":"/v1/config","status":503,"body":{"errorMessage":"down for maintenance","errorCode":503}})");
    auto run = home.Run({"api", sim.URL()});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "Setting the API endpoint to " + sim.URL() + "...\nFAILED\nThe endpoint could not be accessed: " +
                           sim.URL() + "\n\n\n");
}

TEST(ApiCommand, TwoArgumentsAreAUsageFailureThatStoresNothing) {
    HalvoSim sim;
    PluginHome home(sim, PluginHome::Login::LoggedOut);
    // The flag is valid on its own, yet v3 must not be stored either: the refusal has to come
    // before any setting is written.
    auto run = home.Run({"api", sim.URL(), "second", "--api-version", "v3"});
    EXPECT_EQ(run.Status, 1);
    // The parser refuses them, as for every command, and names them.
    EXPECT_EQ(run.Out, "Incorrect Usage: too many arguments for api, which takes at most 1: '" + sim.URL() +
                           "' 'second'\n"
                           "\n"
                           "NAME:\n"
                           "    api - View or set the service API endpoint\n"
                           "\n"
                           "    USAGE:\n"
                           "       nb pel api [HOST]\n"
                           "    \n"
                           "    PARAMETERS:\n"
                           "       --skip-ssl-validation  Allow insecure SSL certificate\n"
                           "       --api-version value    Set the API version.\n"
                           "    \n");
    // Null stands for a key that was not written, which differs from an empty text.
    EXPECT_TRUE(home.Setting("api-endpoint").IsNull());
    EXPECT_TRUE(home.Setting("api-version").IsNull());
    EXPECT_TRUE(ServiceRequests(sim).empty());
}

TEST(ApiCommand, TextsFollowTheLocale) {
    HalvoSim sim;
    PluginHome home(sim, PluginHome::Login::LoggedOut);
    // LC_ALL takes precedence over LC_MESSAGES and LANG, so the language does not depend on the
    // shell that runs the tests.
    const testsupport::Headers german{{"LC_ALL", "de_DE.UTF-8"}};
    auto run = home.Run({"api", DeadEndpoint}, "", german);
    EXPECT_EQ(run.Out, "API-Endpunkt wird auf " + DeadEndpoint +
                           " gesetzt...\nFAILED\nAuf den Endpunkt konnte nicht zugegriffen werden: " + DeadEndpoint +
                           "\n\n\n");
    // The hex escapes are the two UTF-8 bytes of the letter ü. The literal is split after them
    // because a hex escape swallows all hex digits that follow, and the b of the next part is one.
    // The value false stays untranslated.
    EXPECT_EQ(home.Run({"api"}, "", german).Out,
              "                                   \n"
              "API-Endpunkt:                   " + DeadEndpoint + "   \n"
              "API-Version:                    v1   \n"
              "SSL-Validierung \xc3\xbc" "berspringen:   false   \n");
}

TEST(InitCommand, UsesTheGivenHost) {
    HalvoSim sim;
    PluginHome home(sim, PluginHome::Login::LoggedOut);  // no login needed
    auto run = home.Run({"init", "--host", sim.URL()});
    EXPECT_EQ(run.Status, 0) << run.Out;
    EXPECT_EQ(run.Out, "Using user provided API endpoint: " + sim.URL() + "\nOK\n");
    EXPECT_EQ(text(home.Setting("api-endpoint")), sim.URL());
    // The check is the same single request that api sends.
    EXPECT_EQ(Summaries(ServiceRequests(sim)), Lines{"GET /v1/config"});

    run = home.Run({"init", "--host", DeadEndpoint});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "Using user provided API endpoint: " + DeadEndpoint +
                           "\nFAILED\nThe endpoint could not be accessed: " + DeadEndpoint + "\n\n\n");
    // The dead endpoint has replaced the working one from the run before: as with api, a failed
    // check does not undo the setting.
    EXPECT_EQ(text(home.Setting("api-endpoint")), DeadEndpoint);
}

TEST(InitCommand, DerivesTheEndpointFromTheHostsPlatform) {
    HalvoSim sim;
    PluginHome home(sim);  // the host points at http://api.localhost:PORT
    // The loopback address with the simulator's own port, so that the staging case gets an answer
    // too.
    const std::string staging = "http://127.0.0.1:" + std::to_string(sim.Port());
    struct Case {
        const char* name;
        testsupport::Headers env;
        std::string endpoint;
        bool reachable;
    };
    // Each row sets the platform hosts that the host's API address, api.localhost, is matched
    // against. In the third row production is only "localhost" and staging matches in full, yet
    // production is expected: part of the name is enough, and production goes first. The last row
    // matches neither, so the endpoint is empty and the check fails.
    const Case cases[] = {
        {"production", {{"PELORIN_PLATFORM_HOST", "api.localhost"}, {"PELORIN_API_ENDPOINT_DEFAULT", sim.URL()}},
         sim.URL(), true},
        {"staging",
         {{"PELORIN_STAGING_PLATFORM_HOST", "api.localhost"}, {"PELORIN_STAGING_API_ENDPOINT", staging}},
         staging, true},
        {"production first",
         {{"PELORIN_PLATFORM_HOST", "localhost"},
          {"PELORIN_STAGING_PLATFORM_HOST", "api.localhost"},
          {"PELORIN_API_ENDPOINT_DEFAULT", sim.URL()}},
         sim.URL(), true},
        {"elsewhere", {}, "", false},
    };
    // All rows share one home, so each run starts with the endpoint that the row before it stored
    // and has to replace it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto run = home.Run({"init"}, "", c.env);
        EXPECT_EQ(run.Status, c.reachable ? 0 : 1);
        EXPECT_EQ(run.Out, "Using default API endpoint: " + c.endpoint + "\n" +
                               (c.reachable ? "OK\n" : "FAILED\nThe endpoint could not be accessed: \n\n\n"));
        // For the last row this demands a stored empty text: a missing key would read as "<not
        // text>", and a leftover would be the address of the row before.
        EXPECT_EQ(text(home.Setting("api-endpoint")), c.endpoint);
    }
}

TEST(CredentialsCommands, SetSendsTheCredentialsInHeadersOnly) {
    HalvoSim sim;
    PluginHome home(sim);
    const std::string key = "tvx-secret-key-4411";
    // Tracing is switched on so that the request reaches standard error, where the checks below
    // look for the user name and the key.
    auto run = home.Run({"credentials-set", "--tavrix-username", "ops@example.com", "--tavrix-api-key", key}, "",
                        {{"NUBIRA_TRACE", "true"}});
    EXPECT_EQ(run.Status, 0) << run.Out;
    EXPECT_EQ(run.Out, "Setting account credentials...\nOK\n");

    const auto requests = ServiceRequests(sim);
    ASSERT_EQ(Summaries(requests), Lines{"POST /v1/credentials"});
    EXPECT_EQ(requests[0].Header("X-Auth-Tavrix-Username"), "ops@example.com");
    EXPECT_EQ(requests[0].Header("X-Auth-Tavrix-Apikey"), key);
    // The credentials travel in the two headers, so the request has no body that could repeat
    // them.
    EXPECT_EQ(requests[0].Body, "");

    // Neither the trace (which does show the request) nor any file keeps the key.
    EXPECT_NE(run.Err.find("ops@example.com"), std::string::npos);
    EXPECT_EQ(run.Err.find(key), std::string::npos);
    EXPECT_FALSE(anyFileHolds(home.Path(), key));
}

// "@FILE" and "-" keep the key out of the process list and the shell history.
TEST(CredentialsCommands, TheKeyCanComeFromAFileOrStandardInput) {
    HalvoSim sim;
    PluginHome home(sim);
    const std::string key = "tvx-secret-key-4411";
    const std::filesystem::path keyFile = home.Path() / "tavrix.key";
    // The file ends in CR LF, and both characters have to go: the header is later compared with
    // the bare key, so a leftover CR would fail the test.
    e2e::WriteFile(keyFile, key + "\r\n");
    struct Case {
        const char* name;
        std::string value;
        std::string input;
        std::string out;
    };
    const Case cases[] = {
        {"a file, its line end removed", "@" + keyFile.string(), "", "Setting account credentials...\nOK\n"},
        // Redirected input is read without a transcript of the key.
        {"standard input", "-", key + "\n", "Setting account credentials...\nTavrix API key> \nOK\n"},
        {"a plain value as before", key, "", "Setting account credentials...\nOK\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the requests of the row before; the check below expects exactly one request for
        // each row.
        sim.ClearRequests();
        auto run = home.Run({"credentials-set", "--tavrix-username", "ops@example.com", "--tavrix-api-key", c.value},
                            c.input);
        EXPECT_EQ(run.Status, 0) << run.Out;
        EXPECT_EQ(run.Out, c.out);
        const auto requests = ServiceRequests(sim);
        ASSERT_EQ(Summaries(requests), Lines{"POST /v1/credentials"});
        EXPECT_EQ(requests[0].Header("X-Auth-Tavrix-Username"), "ops@example.com");
        EXPECT_EQ(requests[0].Header("X-Auth-Tavrix-Apikey"), key);
    }
}

TEST(CredentialsCommands, AKeyThatCannotBeReadFailsBeforeAnythingIsSent) {
    HalvoSim sim;
    PluginHome home(sim);
    const std::filesystem::path missing = home.Path() / "missing.key";
    const std::filesystem::path empty = home.Path() / "empty.key";
    // A lone line end gives a first line without content. Reading it succeeds, so this case
    // reaches the message about a file without a key and not the one about a failed read.
    e2e::WriteFile(empty, "\n");
    struct Case {
        const char* name;
        std::string value;
        std::string input;
        std::string message;
    };
    // The first two messages name the step that failed, followed by the system's own error text. A
    // missing file already fails to open, while a folder can be opened and fails only when it is
    // read.
    const Case cases[] = {
        {"missing file", "@" + missing.string(), "",
         "The Tavrix API key could not be read: open " + missing.string() + ": No such file or directory"},
        {"a folder", "@" + home.Path().string(), "",
         "The Tavrix API key could not be read: read " + home.Path().string() + ": Is a directory"},
        {"empty file", "@" + empty.string(), "", "The file " + empty.string() + " holds no Tavrix API key."},
        {"nothing on standard input", "-", "", "No Tavrix API key was read from standard input."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto run = home.Run({"credentials-set", "--tavrix-username", "u", "--tavrix-api-key", c.value}, c.input);
        EXPECT_EQ(run.Status, 1);
        // The message is searched for instead of comparing the whole output, so text printed
        // before FAILED, such as a prompt for standard input, does not matter.
        EXPECT_NE(run.Out.find("FAILED\n" + c.message + "\n\n\n"), std::string::npos) << run.Out;
    }
    // Checked once after the loop, which is enough: a request from any of the rows would still be
    // there.
    EXPECT_TRUE(ServiceRequests(sim).empty());
}

// A key is one line: input that brings no line end within the limit (a
// device such as /dev/zero, standard input read from it, a line too long)
// is refused without reading on.
TEST(CredentialsCommands, AKeyWithoutALineEndWithinTheLimitIsRefused) {
    HalvoSim sim;
    PluginHome home(sim);
    const std::filesystem::path longLine = home.Path() / "long.key";
    // One character more than the limit, so the line end is byte 4098 and lies outside the first
    // 4096 bytes.
    e2e::WriteFile(longLine, std::string(4097, 'k') + "\n");
    const std::string tooLong = "The Tavrix API key could not be read: no line end within the first 4096 bytes of ";
    struct Case {
        const char* name;
        std::string value;
        std::string stdinFile;
        std::string input;
        std::string message;
    };
    // The two sources, file and standard input, are each tried with endless data and with a line
    // that does end, but too late. The rows with /dev/zero have no line end at all, so only the
    // limit can stop the reading.
    const Case cases[] = {
        {"a file without end", "@/dev/zero", "", "", tooLong + "/dev/zero"},
        {"a first line too long", "@" + longLine.string(), "", "", tooLong + longLine.string()},
        {"standard input without end", "-", "/dev/zero", "", tooLong + "standard input"},
        {"a line on standard input too long", "-", "", std::string(4097, 'k') + "\n", tooLong + "standard input"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::RunOptions options = home.Options();
        // At most one of the two is filled in a row: the input text or the path of a file to serve
        // as standard input. Both are empty when the key comes from an "@" value.
        options.Stdin = c.input;
        options.StdinFile = c.stdinFile;
        const auto run = home.Run({"credentials-set", "--tavrix-username", "u", "--tavrix-api-key", c.value}, options);
        // Tells a refusal from a command that kept reading: on /dev/zero that would go on until
        // the run's time limit.
        EXPECT_FALSE(run.TimedOut);
        EXPECT_EQ(run.Status, 1) << run.Err;
        EXPECT_NE(run.Out.find("FAILED\n" + c.message + "\n\n\n"), std::string::npos) << run.Out;
    }
    EXPECT_TRUE(ServiceRequests(sim).empty());
}

// Only the first line of a key file is read: a pipe that stays open after
// it, with more behind the line, does not hold the command up.
TEST(CredentialsCommands, OnlyTheFirstLineOfAKeyFileIsRead) {
    HalvoSim sim;
    PluginHome home(sim);
    const std::string key = "tvx-secret-key-4411";
    const std::filesystem::path pipe = home.Path() / "key.pipe";
    // With a named pipe the reader sees no end of file as long as a writer holds the pipe open,
    // which an ordinary file could not show.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Set by the main thread after the run and polled by the writer, so the writer can stop even
    // if the plug-in did not open the pipe.
    std::atomic<bool> done{false};
    std::thread writer([&] {
        // Opened once the plug-in opens it for reading (no reader yet: ENXIO).
        int fd = -1;
        // A blocking open would wait for a reader, and for good if the plug-in failed before it
        // opened the pipe. With O_NONBLOCK the call returns at once, and the loop gets to look at
        // done between tries.
        while (!done && (fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Still negative when the run ended before an open succeeded; there is nothing to write or
        // close then.
        if (fd < 0) return;
        // The key and its line end make 20 bytes, well within the limit of 4096, and 16384 more
        // follow. The limit therefore applies to the first line and not to all that the pipe
        // holds.
        const std::string text = key + "\n" + std::string(16 * 1024, 'x');
        // The count is not checked, as the test depends only on the first line; the variable is
        // there to take the result.
        [[maybe_unused]] const ssize_t n = ::write(fd, text.data(), text.size());
        while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ::close(fd);
    });
    const auto run = home.Run({"credentials-set", "--tavrix-username", "u", "--tavrix-api-key", "@" + pipe.string()});
    // Has to come before the join: the writer loops until it sees done, so in the other order the
    // join would not return.
    done = true;
    writer.join();
    // The writer keeps the pipe open until the run is over, so a plug-in that waited for the end
    // of the file would have run into the time limit.
    EXPECT_FALSE(run.TimedOut);
    EXPECT_EQ(run.Status, 0) << run.Out;
    const auto requests = ServiceRequests(sim);
    ASSERT_EQ(Summaries(requests), Lines{"POST /v1/credentials"});
    EXPECT_EQ(requests[0].Header("X-Auth-Tavrix-Apikey"), key);
}

TEST(CredentialsCommands, SetNeedsBothFlagsUserNameFirst) {
    HalvoSim sim;
    PluginHome home(sim);
    struct Case {
        Lines args;
        const char* missing;
    };
    // When both flags are missing, the user name is the one reported. The last row passes the key
    // as an empty text, which counts as missing.
    const Case cases[] = {
        {{"credentials-set"}, "tavrix-username"},
        {{"credentials-set", "--tavrix-api-key", "k"}, "tavrix-username"},
        {{"credentials-set", "--tavrix-username", "u"}, "tavrix-api-key"},
        {{"credentials-set", "--tavrix-username", "u", "--tavrix-api-key", ""}, "tavrix-api-key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        auto run = home.Run(c.args);
        EXPECT_EQ(run.Status, 1);
        // The heading comes out before the flags are checked, so it stands above the failure
        // although no request is sent.
        EXPECT_EQ(run.Out, "Setting account credentials...\nFAILED\nParameter --" + std::string(c.missing) +
                               " is required\n\n\n");
    }
    EXPECT_TRUE(ServiceRequests(sim).empty());
}

TEST(CredentialsCommands, UnsetSendsNoCredentials) {
    HalvoSim sim;
    PluginHome home(sim);
    auto run = home.Run({"credentials-unset"});
    EXPECT_EQ(run.Status, 0) << run.Out;
    EXPECT_EQ(run.Out, "Removing account credentials...\nOK\n");
    const auto requests = ServiceRequests(sim);
    ASSERT_EQ(Summaries(requests), Lines{"DELETE /v1/credentials"});
    EXPECT_FALSE(requests[0].HasHeader("X-Auth-Tavrix-Username"));
    EXPECT_FALSE(requests[0].HasHeader("X-Auth-Tavrix-Apikey"));
    // The space is still named in the request; only the two credential headers are left out.
    EXPECT_EQ(requests[0].Header("X-Auth-Resource-Space"), e2e::SpaceGUID);
}

TEST(CredentialsCommands, ServiceErrorsAreShownWithTheirParts) {
    HalvoSim sim;
    PluginHome home(sim);
    // The fault names a path but no method, so it answers both the POST of credentials-set and the
    // DELETE of credentials-unset.
    sim.SetFaults(
        R"({"path":"/v1/credentials","status":403,"body":{"incidentID":"inc-9","code":"E0611","description":"The API key was refused","type":"Auth"}})");
    for (const Lines& args : {Lines{"credentials-set", "--tavrix-username", "u", "--tavrix-api-key", "k"},
                              Lines{"credentials-unset"}}) {
        SCOPED_TRACE(args[0]);
        auto run = home.Run(args);
        EXPECT_EQ(run.Status, 1);
        // Only the end is compared because the heading differs between the two commands. The
        // description comes first with the code in brackets, then the incident ID; the type "Auth"
        // has no place in this part.
        EXPECT_TRUE(run.Out.ends_with("...\nFAILED\n\nThe API key was refused (E0611)\nIncident ID: inc-9\n\n")) << run.Out;
    }
}

}  // namespace
