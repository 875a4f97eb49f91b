// The handshake as the host sees it: the real executable, its bytes and
// its exit status.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sdk/common/json/reader.h"

namespace {

// Starts the plug-in executable as a child process and checks its exit status and the bytes on its
// standard output and error. Each test calls runPlugin, which forks, redirects both streams into
// pipes, reads them to the end and only then collects the status into an Outcome. An Outcome that
// keeps its initial -1 and empty texts means the pipes could not be made. Runs share one scratch
// home, named after the test process, unless a test passes its own NUBIRA_HOME.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Reads until end of file or an error. End of file comes only once every write end is closed,
// which is why runPlugin closes its own copies before calling this.
std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

// The directory is made on the first call and the same path is returned afterwards. runPlugin
// calls this before the fork, so the parent creates it and the child only reads the string.
const std::string& scratchHome() {
    static const std::string home = [] {
        const auto path = std::filesystem::temp_directory_path() / ("handshake-scratch-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path.string();
    }();
    return home;
}

class ScratchCleanup : public ::testing::Environment {
public:
    void TearDown() override { std::filesystem::remove_all(scratchHome()); }
};
// GoogleTest takes ownership of the environment, so it must not be deleted here.
const auto* const Cleanup = ::testing::AddGlobalTestEnvironment(new ScratchCleanup);

// Runs the plug-in with args; with closedOutput its standard output is a
// pipe nobody reads.
Outcome runPlugin(const std::vector<std::string>& args, bool closedOutput = false,
                  const std::vector<std::pair<std::string, std::string>>& env = {}) {
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
    // Closed before the fork, so the child inherits no reader either; a copy left open in the
    // child would let its writes succeed.
    if (closedOutput) ::close(out[0]);
    const std::string& home = scratchHome();
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        // The start-up reads (and may create) the host settings: keep them
        // away from the real home.
        ::setenv("NUBIRA_HOME", home.c_str(), 1);
        // Set after the scratch home and with overwriting on, so a test's own NUBIRA_HOME wins.
        for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(PELORIN_BINARY)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(PELORIN_BINARY, argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    Outcome outcome;
    if (!closedOutput) {
        outcome.out = readAll(out[0]);
        ::close(out[0]);
    }
    outcome.err = readAll(err[0]);
    ::close(err[0]);
    // Waiting comes after the reads, because a child blocked on a full pipe would never exit.
    int status = 0;
    ::waitpid(child, &status, 0);
    // Death by a signal becomes 128 plus its number, as in a shell: SIGPIPE, 13, would give 141.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return outcome;
}

TEST(HandshakeProcess, WritesOneJsonDocumentAndNothingElse) {
    const Outcome o = runPlugin({"SendMetadata"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    ASSERT_FALSE(o.out.empty());
    EXPECT_EQ(o.out.back(), '}');
    auto parsed = json::Parse(o.out);
    ASSERT_TRUE(parsed) << parsed.error().message;
    const auto& root = parsed->AsObject();
    EXPECT_EQ(root.at("Name").AsString(), "pelorin-service");
    EXPECT_EQ(root.at("Version").AsObject().at("Build").AsNumber(), 217);
    EXPECT_FALSE(root.at("Commands").AsArray().empty());
    // Searched in the raw bytes, since parsing would turn the escapes back into angle brackets.
    EXPECT_NE(o.out.find(R"("Usage":"nb pel cluster-rm \u003cname or id\u003e")"), std::string::npos);
}

TEST(HandshakeProcess, FailedWriteIsIgnored) {
    const Outcome o = runPlugin({"SendMetadata"}, true);
    // Zero also shows that the write to the closed pipe did not kill the process with SIGPIPE.
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
}

TEST(HandshakeProcess, DescriptionsFollowTheHostsLocale) {
    namespace fs = std::filesystem;
    const fs::path home = fs::temp_directory_path() / ("handshake-home-" + std::to_string(::getpid()));
    fs::create_directories(home / ".nubira" / ".cf");
    std::ofstream(home / ".nubira" / ".cf" / "config.json") << R"({"ConfigVersion":3,"Locale":"fr_FR"})";
    // The settings say French and LANG says German, so the French description below proves which
    // of the two decides.
    const Outcome o = runPlugin({"SendMetadata"}, false, {{"NUBIRA_HOME", home.string()}, {"LANG", "de_DE.UTF-8"}});
    fs::remove_all(home);
    EXPECT_EQ(o.status, 0);
    auto parsed = json::Parse(o.out);
    ASSERT_TRUE(parsed) << o.out;
    EXPECT_EQ(parsed->AsObject().at("Namespaces").AsArray().at(0).AsObject().at("Description").AsString(),
              "Plug-in pour Korvane Nubira Pelorin Service");
    EXPECT_NE(o.out.find(R"("Usage":"nb pel cluster-rm \u003cname or id\u003e")"), std::string::npos);
}

TEST(HandshakeProcess, DamagedHostSettingsLeaveTheDocumentAlone) {
    namespace fs = std::filesystem;
    const std::string clean = runPlugin({"SendMetadata"}).out;
    struct Case {
        const char* name;
        std::string content;
        bool damaged;
    };
    const Case cases[] = {
        {"cut short", R"({"ConfigVersion":3,"AccessToken":"bearer kept","Locale":"en_US")", true},
        {"with a byte-order mark", "\xEF\xBB\xBF{\"ConfigVersion\":3,\"AccessToken\":\"bearer kept\"}", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path home = fs::temp_directory_path() / ("handshake-damaged-" + std::to_string(::getpid()));
        const fs::path file = home / ".nubira" / ".cf" / "config.json";
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << c.content;
        const Outcome o = runPlugin({"SendMetadata"}, false, {{"NUBIRA_HOME", home.string()}});
        const bool kept = fs::exists(file.string() + ".corrupt");
        std::string keptContent;
        // With NUL as the delimiter, getline takes the whole file, line breaks included.
        if (kept) std::getline(std::ifstream(file.string() + ".corrupt", std::ios::binary), keptContent, '\0');
        std::string now;
        std::getline(std::ifstream(file, std::ios::binary), now, '\0');
        // Both cases use the same path, so a .corrupt file left by the first would make the second
        // look damaged.
        fs::remove_all(home);
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.out, clean);
        EXPECT_EQ(kept, c.damaged);
        if (c.damaged) {
            EXPECT_EQ(keptContent, c.content);
            EXPECT_EQ(o.err, "The settings file " + file.string() +
                                 " was not valid JSON and has been replaced; its content is kept in " + file.string() +
                                 ".corrupt\n");
        } else {
            EXPECT_EQ(o.err, "");
            EXPECT_EQ(now, c.content);
        }
    }
}

TEST(HandshakeProcess, OnlyTheExactSingleArgumentIsAHandshake) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"sendmetadata"}, std::vector<std::string>{"SendMetadata", "x"}}) {
        SCOPED_TRACE(args[0] + " with " + std::to_string(args.size()) + " argument(s)");
        const Outcome o = runPlugin(args);
        EXPECT_EQ(o.out.find("\"Commands\""), std::string::npos);
        EXPECT_NE(o.status, 0);
    }
}

}  // namespace
