// The handshake as the host sees it: the real executable, its bytes and
// its exit status.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/common/json/reader.h"

namespace {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

// Runs the plug-in with args; with closedOutput its standard output is a
// pipe nobody reads.
Outcome runPlugin(const std::vector<std::string>& args, bool closedOutput = false) {
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
    if (closedOutput) ::close(out[0]);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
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
    int status = 0;
    ::waitpid(child, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return outcome;
}

TEST(HandshakeProcess, WritesOneJsonDocumentAndNothingElse) {
    const Outcome o = runPlugin({"SendMetadata"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    ASSERT_FALSE(o.out.empty());
    EXPECT_EQ(o.out.back(), '}');
    auto parsed = json::parse(o.out);
    ASSERT_TRUE(parsed) << parsed.error().message;
    const auto& root = parsed->asObject();
    EXPECT_EQ(root.at("Name").asString(), "pelorin-service");
    EXPECT_EQ(root.at("Version").asObject().at("Build").asNumber(), 217);
    EXPECT_EQ(root.at("Commands").asArray().size(), 22u);
    EXPECT_NE(o.out.find(R"("Usage":"nb pel cluster-rm \u003cname or id\u003e")"), std::string::npos);
}

TEST(HandshakeProcess, FailedWriteIsIgnored) {
    const Outcome o = runPlugin({"SendMetadata"}, true);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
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
