// The nb stand-in as the plug-in and its users meet it: login writes the
// host's two settings files, plug-ins are installed through the handshake
// and run with their namespace, and the whole chain works against halvo-sim.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "sdk/common/encoding/base64.h"
#include "json_paths.h"
#include "sdk/common/json/reader.h"
#include "support/e2e.h"

namespace {

namespace fs = std::filesystem;
using testsupport::HalvoSim;
using testsupport::Host;
using testsupport::RunResult;

// A file that cannot be opened gives an empty string rather than an error, so a missing file shows
// up in what the caller makes of the text.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Text that does not parse is recorded as a failure naming the file, and a default value is
// returned so that the test goes on to its other checks.
json::Value readJson(const fs::path& path) {
    auto value = json::Parse(readFile(path));
    EXPECT_TRUE(value) << path;
    return value ? *value : json::Value();
}

using e2e::Member;
using e2e::Text;

// Reads one claim from a token as the settings files hold it, without checking the signature.
// "Bearer aa.bbb.cc" loses everything up to the space, the dots of the rest are at 2 and 6, and
// the 3 characters between them are decoded as the payload. A token without a space is taken
// whole, because npos + 1 wraps to 0. With inner given the claim is looked up one level down, as
// in account.bss.
std::string claim(const std::string& storedToken, const char* outer, const char* inner = nullptr) {
    std::string jwt = storedToken.substr(storedToken.find(' ') + 1);
    size_t first = jwt.find('.'), second = jwt.find('.', first + 1);
    auto payload = encoding::Base64URLDecode(jwt.substr(first + 1, second - first - 1));
    // A payload that is not base64url is replaced by a default value, so the lookup below still
    // has something to run on; a payload that decodes but is not JSON returns the empty string.
    auto claims = payload ? json::Parse(*payload) : Result<json::Value>(json::Value());
    if (!claims) return "";
    return inner ? Text(*claims, {outer, inner}) : Text(*claims, {outer});
}

// The mask drops the file type bits, so a directory with mode 040700 gives 0700. If stat fails,
// the zeroed struct gives 0, which equals none of the modes the tests expect.
unsigned modeOf(const fs::path& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

// A snapshot of both settings files. It does not follow later commands, so a test reads the files
// again after a command that may change them.
struct HostFiles {
    json::Value nb, cf;
};

// Reads both files on each call, and readJson records a failure for one that does not parse. A
// test that accepts a missing file has to check for it first.
HostFiles hostFiles(const Host& host) {
    return {readJson(host.Home() / ".nubira" / "config.json"), readJson(host.Home() / ".nubira" / ".cf" / "config.json")};
}

// A plug-in written as a shell script: it answers the handshake with the
// given metadata and otherwise echoes its namespace and arguments, exiting 7.
fs::path writeFakePlugin(const fs::path& directory, const std::string& name, const std::string& metadata) {
    fs::path script = directory / name;
    // The stream is a temporary, so the script is flushed and closed at the end of this statement;
    // a file still open for writing could not be executed. The metadata sits between single quotes
    // in the shell text and must not contain one itself. The handshake branch needs exactly one
    // argument, so a command with further arguments goes to the echo.
    std::ofstream(script) << "#!/bin/sh\n"
                             "if [ \"$#\" = 1 ] && [ \"$1\" = SendMetadata ]; then printf '%s' '" +
                                 metadata +
                                 "'; exit 0; fi\n"
                                 "echo \"ns=$NUBIRA_PLUGIN_NAMESPACE args=$*\"\n"
                                 "exit 7\n";
    // A newly written file has no execute bit; this sets mode 0700.
    fs::permissions(script, fs::perms::owner_all);
    return script;
}

// The version is fixed at 1.2.3, and minMajor 9 asks for a host of 9.1.0 or later, while the
// default asks for 0.1.0. The same ns goes into the namespace list and the command, so the two
// agree. The arguments are inserted without escaping, so they must not need any in JSON.
std::string fakeMetadata(const std::string& name, const std::string& ns, const std::string& command, int minMajor = 0) {
    return R"({"Name":")" + name + R"(","Version":{"Major":1,"Minor":2,"Build":3},"MinCliVersion":{"Major":)" +
           std::to_string(minMajor) + R"(,"Minor":1,"Build":0},"Namespaces":[{"Name":")" + ns +
           R"(","Description":"Fake"}],"Commands":[{"Namespace":")" + ns + R"(","Name":")" + command +
           R"(","Alias":"","Description":"","Usage":"","Flags":[]}]})";
}

// ------------------------------------------------------------------- login

TEST(NbLogin, WritesBothHostFilesWithWorkingTokens) {
    HalvoSim sim({"--account", "acc-42", "--ims-account", "ims-7"});
    Host host(sim);
    RunResult login = host.Nb({"login", "-a", sim.PlatformEndpoint(), "--apikey", "e2e-key", "-o", "team", "-s", "prod"});
    // Fatal, because the checks below read the files that a successful login writes.
    ASSERT_EQ(login.Status, 0) << login.Out << login.Err;
    EXPECT_NE(login.Out.find("OK\n"), std::string::npos) << login.Out;

    fs::path dir = host.Home() / ".nubira";
    EXPECT_EQ(modeOf(dir), 0700u);
    EXPECT_EQ(modeOf(dir / "config.json"), 0600u);
    EXPECT_EQ(modeOf(dir / ".cf" / "config.json"), 0600u);
    HostFiles files = hostFiles(host);
    std::string iamToken = Text(files.nb, {"IAMToken"});
    std::string uaaToken = Text(files.cf, {"AccessToken"});
    EXPECT_TRUE(iamToken.starts_with("Bearer ")) << iamToken;
    EXPECT_TRUE(uaaToken.starts_with("Bearer ")) << uaaToken;
    // The account is checked twice: inside the signed token and in the plain settings next to it,
    // which have to name the same one.
    EXPECT_EQ(claim(iamToken, "account", "bss"), "acc-42");
    EXPECT_EQ(Text(files.nb, {"Account", "GUID"}), "acc-42");
    EXPECT_EQ(Text(files.nb, {"Region"}), "us-south");
    EXPECT_EQ(Text(files.cf, {"Target"}), sim.PlatformEndpoint());
    // The authorization endpoint has another host name but the sim's own port, so one process
    // answers for the login services and the platform.
    EXPECT_EQ(Text(files.cf, {"AuthorizationEndpoint"}), "http://uaa.localhost:" + std::to_string(sim.Port()));
    EXPECT_EQ(Text(files.cf, {"OrganizationFields", "Name"}), "team");
    EXPECT_EQ(Text(files.cf, {"SpaceFields", "Name"}), "prod");
    // The organization and space are given to login by name, so their GUIDs have to come from the
    // platform; the test requires a value without fixing which.
    EXPECT_FALSE(Text(files.cf, {"OrganizationFields", "GUID"}).empty());
    EXPECT_FALSE(Text(files.cf, {"SpaceFields", "GUID"}).empty());

    // The stored tokens are the sim's: accepted by the service and redeemable.
    EXPECT_EQ(sim.Request("GET", "/v1/clusters", {{"Authorization", iamToken}, {"X-Auth-Uaa-Token", uaaToken}}).Status, 200);
    // The refresh tokens are redeemed with the client name and password in Basic form: "nb:nb"
    // here, and "cf:" with an empty password for the other token.
    EXPECT_EQ(sim.Request("POST", "/oidc/token", {{"Authorization", "Basic " + encoding::Base64Encode("nb:nb")}},
                          "grant_type=refresh_token&refresh_token=" + Text(files.nb, {"IAMRefreshToken"}))
                  .Status,
              200);
    EXPECT_EQ(sim.Request("POST", "/oauth/token", {{"Authorization", "Basic " + encoding::Base64Encode("cf:")}},
                          "grant_type=refresh_token&refresh_token=" + Text(files.cf, {"RefreshToken"}))
                  .Status,
              200);

    // Login ran before the direct requests above, so entry 0 is still its first request, the
    // exchange of the API key.
    std::vector<testsupport::RecordedRequest> log = sim.Requests();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0].Path, "/oidc/token");
    EXPECT_EQ(log[0].Header("Host"), "iam.localhost:" + std::to_string(sim.Port()));
    EXPECT_EQ(log[0].FormField("apikey"), "e2e-key");
}

TEST(NbLogin, GrantsAndRefusals) {
    HalvoSim sim({"--apikey", "good", "--user", "alice:pw"});
    // The user is compared when status is 0; a refused case leaves it empty.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string stdinText;
        int status;
        std::string user;
    };
    const Case cases[] = {
        {"API key", {"--apikey", "good"}, "", 0, "demo@example.com"},
        {"API key from a file", {"--apikey", "@KEYFILE"}, "", 0, "demo@example.com"},
        {"user and password", {"-u", "alice", "-p", "pw"}, "", 0, "alice"},
        {"password read from input", {"-u", "alice"}, "pw\n", 0, "alice"},
        {"passcode", {"--passcode", "123456"}, "", 0, "demo@example.com"},
        {"unknown API key", {"--apikey", "bad"}, "", 1, ""},
        {"wrong password", {"-u", "alice", "-p", "no"}, "", 1, ""},
        {"no credentials", {}, "", 1, ""},
        {"two kinds of credentials", {"--apikey", "good", "-u", "alice"}, "", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new home for each case keeps the tokens of an earlier success from being found after a
        // later refusal. The sim is shared.
        Host host(sim);
        // The file ends in a newline, and login must still present the key "good".
        std::ofstream(host.Home() / "key") << "good\n";
        std::vector<std::string> args = {"login", "-a", sim.PlatformEndpoint()};
        // The home's path is known only once the Host exists, so the table holds a placeholder
        // that becomes "@" and the path of the key file here.
        for (const std::string& arg : c.args) args.push_back(arg == "@KEYFILE" ? "@" + (host.Home() / "key").string() : arg);
        RunResult login = host.Nb(args, c.stdinText);
        EXPECT_EQ(login.Status, c.status) << login.Out << login.Err;
        if (c.status != 0) {
            EXPECT_NE(login.Out.find("FAILED\n"), std::string::npos) << login.Out;
            // A refused login may leave no settings file at all or one without a token; both are
            // accepted. Reading a missing file would itself count as a failure.
            if (fs::exists(host.Home() / ".nubira" / "config.json")) {
                EXPECT_EQ(Text(hostFiles(host).nb, {"IAMToken"}), "") << "nothing stored";
            }
            continue;
        }
        EXPECT_EQ(claim(Text(hostFiles(host).cf, {"AccessToken"}), "user_name"), c.user);
    }
}

TEST(NbLogin, LogoutAndLocale) {
    HalvoSim sim;
    Host host(sim);
    host.Login();
    // The locale is set before the logout so that the last check can show that it outlives it.
    RunResult locale = host.Nb({"config", "--locale", "fr_FR"});
    EXPECT_EQ(locale.Status, 0) << locale.Out;
    EXPECT_EQ(Text(hostFiles(host).cf, {"Locale"}), "fr_FR");

    RunResult logout = host.Nb({"logout"});
    EXPECT_EQ(logout.Status, 0) << logout.Out;
    HostFiles files = hostFiles(host);
    // The pairs point into the snapshot taken after the logout, and the four tokens are checked
    // across both files.
    for (auto [file, key] : {std::pair{&files.nb, "IAMToken"}, std::pair{&files.nb, "IAMRefreshToken"},
                             std::pair{&files.cf, "AccessToken"}, std::pair{&files.cf, "RefreshToken"}})
        EXPECT_EQ(Text(*file, {key}), "") << key;
    EXPECT_EQ(Text(files.nb, {"Account", "GUID"}), "");
    EXPECT_EQ(Text(files.cf, {"SpaceFields", "Name"}), "");
    EXPECT_EQ(Text(files.cf, {"Target"}), sim.PlatformEndpoint()) << "the endpoint stays";
    EXPECT_EQ(Text(files.cf, {"Locale"}), "fr_FR");
}

// ----------------------------------------------------------------- plug-ins

TEST(NbPlugin, InstallsTheBuiltPlugin) {
    HalvoSim sim;
    Host host(sim);
    host.InstallPlugin();
    json::Value registry = readJson(host.Home() / ".nubira" / "plugins" / "config.json");
    json::Value installed = Member(registry, {"Plugins", "pelorin-service"});
    // The host keeps the whole handshake document.
    const testsupport::RunResult handshake = testsupport::Run(PELORIN_BINARY, {"SendMetadata"});
    auto sent = json::Parse(handshake.Out);
    ASSERT_TRUE(sent) << sent.error().message;
    // The expected number of commands comes from the binary's own answer, so a command added to
    // the plug-in needs no change here.
    EXPECT_EQ(Member(installed, {"Metadata", "Commands"}).AsArray().size(),
              sent->AsObject().at("Commands").AsArray().size());
    EXPECT_EQ(Text(Member(installed, {"Metadata", "Namespaces"}).AsArray().at(0), {"Name"}), "pel");
    fs::path location = Text(installed, {"Location"});
    // The directory is fixed by the plug-in's name; the name of the installed file is left open.
    EXPECT_EQ(location.parent_path(), host.Home() / ".nubira" / "plugins" / "pelorin-service");
    EXPECT_EQ(modeOf(location), 0700u);

    RunResult list = host.Nb({"plugin", "list"});
    EXPECT_EQ(list.Status, 0);
    // The row contains the plug-in's version, so this text has to change along with it.
    EXPECT_NE(list.Out.find("pelorin-service   0.1.217   pel"), std::string::npos) << list.Out;
}

TEST(NbPlugin, RunsAPluginUnderItsNamespaceAndPassesItsStatusOn) {
    HalvoSim sim;
    Host host(sim);
    testsupport::TempDir dir;
    fs::path fake = writeFakePlugin(dir.Path(), "fake", fakeMetadata("fake", "fk", "hello"));
    RunResult install = host.Nb({"plugin", "install", fake.string()});
    ASSERT_EQ(install.Status, 0) << install.Out;
    EXPECT_NE(install.Out.find("Plug-in 'fake 1.2.3' was successfully installed"), std::string::npos) << install.Out;

    RunResult run = host.Nb({"fk", "hello", "a b", "--flag"});
    // Status 7 can only come from the script: nb's own outcomes in this test are 0 and 1.
    EXPECT_EQ(run.Status, 7);
    // The namespace reaches the script through the environment and is taken off the arguments,
    // which then start with the command name.
    EXPECT_EQ(run.Out, "ns=fk args=hello a b --flag\n");

    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string message;
    };
    // This clashes because "fake" from above is still installed with the same namespace and
    // command.
    fs::path clash = writeFakePlugin(dir.Path(), "clash", fakeMetadata("clash", "fk", "hello"));
    fs::path tooNew = writeFakePlugin(dir.Path(), "new", fakeMetadata("new", "nw", "x", 9));
    // As a directory name, ".." would point out of the place where plug-ins are stored.
    fs::path badName = writeFakePlugin(dir.Path(), "bad", fakeMetadata("..", "bd", "x"));
    // The script answers the handshake with status 0 and no text, so the refusal has to come from
    // the empty answer and not from the exit status.
    fs::path silent = writeFakePlugin(dir.Path(), "silent", "");
    const Case refusals[] = {
        {"command of another plug-in", {"plugin", "install", clash.string()}, "Command 'fk hello' is already provided"},
        {"newer host needed", {"plugin", "install", tooNew.string()}, "needs nb 9.1.0 or later"},
        {"name unusable as a directory", {"plugin", "install", badName.string()}, "cannot be used"},
        {"no metadata", {"plugin", "install", silent.string()}, "metadata cannot be read"},
        {"missing file", {"plugin", "install", (dir.Path() / "none").string()}, "File not found"},
        {"unknown namespace", {"zz", "x"}, "'zz' is not a registered command"},
    };
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.name);
        RunResult refused = host.Nb(c.args);
        EXPECT_EQ(refused.Status, 1);
        EXPECT_NE(refused.Out.find("FAILED\n"), std::string::npos) << refused.Out;
        EXPECT_NE(refused.Out.find(c.message), std::string::npos) << refused.Out;
    }
}

// ------------------------------------------------------------ whole chain

TEST(NbWithPlugin, CommandsReachTheSimWithTheHostsIdentity) {
    HalvoSim sim;
    Host host(sim);
    host.Login();
    host.InstallPlugin();
    // Drops the requests of the login and the installation, leaving those of the plug-in's run.
    sim.ClearRequests();
    RunResult run = host.Pel({"datacenters"});
    EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
    EXPECT_NE(run.Out.find("dal10"), std::string::npos) << run.Out;

    HostFiles files = hostFiles(host);
    // Without this flag the test would pass with nothing compared if the plug-in sent no such
    // request.
    bool called = false;
    for (const testsupport::RecordedRequest& request : sim.Requests()) {
        if (request.Path != "/v1/datacenters") continue;
        called = true;
        EXPECT_EQ(request.Header("Authorization"), Text(files.nb, {"IAMToken"}));
        EXPECT_EQ(request.Header("X-Auth-Resource-Account"), Text(files.nb, {"Account", "GUID"}));
        EXPECT_EQ(request.Header("X-Auth-Resource-Org"), Text(files.cf, {"OrganizationFields", "GUID"}));
        EXPECT_EQ(request.Header("X-Auth-Resource-Space"), Text(files.cf, {"SpaceFields", "GUID"}));
    }
    EXPECT_TRUE(called);
}

TEST(NbWithPlugin, ExpiredTokensAreRenewedAtTheSim) {
    HalvoSim sim({"--token-lifetime", "3"});
    Host host(sim);
    host.Login();
    host.InstallPlugin();
    std::string before = Text(hostFiles(host).nb, {"IAMToken"});
    // 4.1 seconds is past the 3 second lifetime by more than a full second, so times rounded to
    // whole seconds cannot leave a token valid.
    std::this_thread::sleep_for(std::chrono::milliseconds(4100));
    // Login has requested tokens too, and those requests must not appear among the grants
    // collected below.
    sim.ClearRequests();
    RunResult run = host.Pel({"datacenters"});
    EXPECT_EQ(run.Status, 0) << run.Out << run.Err;

    std::vector<std::string> grants;
    for (const testsupport::RecordedRequest& request : sim.Requests())
        if (request.Path == "/oidc/token" || request.Path == "/oauth/token")
            grants.push_back(request.Path + " " + request.FormField("grant_type"));
    // Comparing the whole list fixes the order, UAA before IAM, and rules out a repeated renewal
    // or another kind of grant.
    EXPECT_EQ(grants, (std::vector<std::string>{"/oauth/token refresh_token", "/oidc/token refresh_token"}));
    // The renewed token has to be written back to the host's file, where the next command finds
    // it.
    EXPECT_NE(Text(hostFiles(host).nb, {"IAMToken"}), before);
}

}  // namespace
