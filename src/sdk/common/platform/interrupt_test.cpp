#include "sdk/common/platform/interrupt.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "support/temp_home.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadText;
using testsupport::TempHome;
using testsupport::WriteText;

// What a half-done download leaves: a deep folder, one folder with more
// entries than a single directory read returns, and a link to a file
// outside that must survive.
void writeTree(const TempHome& home, const std::string& root) {
    std::string deep = root;
    for (int level = 0; level < 12; ++level) deep += "/level" + std::to_string(level);
    WriteText(deep + "/kube.yml", "config");
    for (int i = 0; i < 300; ++i) WriteText(root + "/many/file-with-a-longish-name-" + std::to_string(i), "x");
    WriteText(home.Path("outside.txt"), "outside");
    fs::create_symlink(home.Path("outside.txt"), root + "/link");
    fs::create_directory_symlink(home.Root(), root + "/link-to-home");
}

// Runs body in a child that then waits; sends the signal once the child
// says it is ready and returns the child's wait status.
template <class Body>
int signalledChild(int signal, Body body) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        ::close(ready[0]);
        body();
        (void)!::write(ready[1], "r", 1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    (void)!::read(ready[0], &byte, 1);
    ::close(ready[0]);
    ::kill(child, signal);
    // A child still busy after this long is stuck: it is ended, and the
    // status says so.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status;
}

TEST(OnInterrupt, RemovesWhatIsRegisteredAndEndsWithTwo) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(signal);
        TempHome home;
        const std::string tree = home.Path("work"), file = home.Path("archive.zip"), kept = home.Path("kept");
        writeTree(home, tree);
        WriteText(file, "zip");
        WriteText(kept + "/kube.yml", "kept");
        const int status = signalledChild(signal, [&] {
            static auto removeTree = platform::OnInterrupt::Remove(tree);
            static auto removeFile = platform::OnInterrupt::Remove(file);
            { const auto ended = platform::OnInterrupt::Remove(kept); }
        });
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), platform::InterruptedExitStatus);
        EXPECT_FALSE(fs::exists(tree));
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(ReadText(kept + "/kube.yml"), "kept");
        EXPECT_EQ(ReadText(home.Path("outside.txt")), "outside");
    }
}

// However deep the tree, and whatever in it cannot be removed, the removal
// visits each entry about once: the interrupted process ends at once with
// status 2 instead of retrying level after level.
TEST(OnInterrupt, RemovesATreeOfAnyDepthInTimeAndEndsWithTwo) {
    struct Case {
        const char* name;
        int depth;
        bool stuck;  // one folder near the bottom cannot be emptied
    };
    const Case cases[] = {
        {"300 levels", 300, false},
        {"20 levels with a folder that cannot be emptied", 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Permission bits stop no one with root's privileges.
        if (c.stuck && ::geteuid() == 0) continue;
        TempHome home;
        const std::string tree = home.Path("work");
        std::string deep = tree;
        for (int level = 0; level < c.depth; ++level) {
            deep += "/d" + std::to_string(level);
            for (int i = 0; i < 4; ++i) WriteText(deep + "/f" + std::to_string(i), "x");
            fs::create_directories(deep + "/empty");
        }
        if (c.stuck) {
            WriteText(deep + "/locked/kept", "x");
            fs::permissions(deep + "/locked", fs::perms::owner_read | fs::perms::owner_exec);
        }
        const int status = signalledChild(SIGTERM, [&] { static auto removeTree = platform::OnInterrupt::Remove(tree); });
        ASSERT_NE(status, -1) << "the removal did not end";
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), platform::InterruptedExitStatus);
        if (c.stuck) {
            fs::permissions(deep + "/locked", fs::perms::owner_all);
            EXPECT_EQ(ReadText(deep + "/locked/kept"), "x");
        } else {
            EXPECT_FALSE(fs::exists(tree));
        }
    }
}

TEST(OnInterrupt, WithoutGuardsTheSignalKeepsItsUsualEffect) {
    TempHome home;
    WriteText(home.Path("work/kube.yml"), "config");
    const int status = signalledChild(SIGTERM, [&] { const auto ended = platform::OnInterrupt::Remove(home.Path("work")); });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_TRUE(fs::exists(home.Path("work/kube.yml")));
}

TEST(OnInterrupt, AnInterruptTheProcessIgnoresStaysIgnored) {
    TempHome home;
    WriteText(home.Path("work/kube.yml"), "config");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGINT, SIG_IGN);
        const auto guard = platform::OnInterrupt::Remove(home.Path("work"));
        ::raise(SIGINT);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(fs::exists(home.Path("work/kube.yml")));
}

// An interrupt between making a file and registering its removal would
// leave the file behind: held back, it lands once the removal is in place.
TEST(OnInterrupt, AnInterruptHeldBackIsHandledWithTheGuardMadeMeanwhile) {
    TempHome home;
    const std::string lock = home.Path("config.lock");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        static std::optional<platform::OnInterrupt> guard;
        {
            const platform::InterruptsHeldBack heldBack;
            ::raise(SIGTERM);
            WriteText(lock, "");
            guard.emplace(platform::OnInterrupt::Remove(lock));
        }
        ::_exit(0);  // not reached: the held-back interrupt ends the process
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), platform::InterruptedExitStatus);
    EXPECT_FALSE(fs::exists(lock));
}

}  // namespace
