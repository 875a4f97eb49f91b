#include "sdk/common/platform/files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "sdk/nubira/configuration/testing/temp_home.h"

namespace {

using configuration::testing::modeOf;
using configuration::testing::readText;
using configuration::testing::TempHome;
using configuration::testing::writeText;

TEST(MakeDirectories, CreatesMissingParentsWithExactlyTheMode) {
    TempHome home;
    const std::string existing = home.path("kept");
    std::filesystem::create_directory(existing);
    std::filesystem::permissions(existing, std::filesystem::perms(0755));

    ASSERT_TRUE(platform::makeDirectories(existing + "/a/b", 0700));
    EXPECT_EQ(modeOf(existing), 0755);
    EXPECT_EQ(modeOf(existing + "/a"), 0700);
    EXPECT_EQ(modeOf(existing + "/a/b"), 0700);
    EXPECT_TRUE(platform::makeDirectories(existing + "/a/b", 0700));

    writeText(home.path("file"), "x");
    auto blocked = platform::makeDirectories(home.path("file/sub"), 0700);
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().message, "mkdir " + home.path("file") + ": Not a directory");
}

TEST(ReplaceFile, WritesOwnerOnlyFilesAndLeavesNoTemporaryBehind) {
    TempHome home;
    const std::string path = home.path("settings.json");
    ASSERT_TRUE(platform::replaceFile(path, "first", 0600));
    EXPECT_EQ(readText(path), "first");
    EXPECT_EQ(modeOf(path), 0600);

    std::filesystem::permissions(path, std::filesystem::perms(0644));
    ASSERT_TRUE(platform::replaceFile(path, "second", 0600));
    EXPECT_EQ(readText(path), "second");
    EXPECT_EQ(modeOf(path), 0600);

    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(home.root())) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(ReplaceFile, FollowsASymbolicLink) {
    TempHome home;
    writeText(home.path("real/settings.json"), "old");
    std::filesystem::create_symlink(home.path("real/settings.json"), home.path("link.json"));
    ASSERT_TRUE(platform::replaceFile(home.path("link.json"), "new", 0600));
    EXPECT_TRUE(std::filesystem::is_symlink(home.path("link.json")));
    EXPECT_EQ(readText(home.path("real/settings.json")), "new");
}

TEST(ReplaceFile, ReportsTheSystemError) {
    TempHome home;
    std::filesystem::create_directory(home.path("dir.json"));
    auto overDirectory = platform::replaceFile(home.path("dir.json"), "x", 0600);
    ASSERT_FALSE(overDirectory);
    EXPECT_EQ(overDirectory.error().message, "write " + home.path("dir.json") + ": Is a directory");

    auto noDirectory = platform::replaceFile(home.path("missing/x.json"), "x", 0600);
    ASSERT_FALSE(noDirectory);
    EXPECT_TRUE(noDirectory.error().notFound());
    EXPECT_EQ(noDirectory.error().message, "open " + home.path("missing/x.json") + ": No such file or directory");
}

TEST(ReadFile, ClassifiesFailures) {
    TempHome home;
    auto missing = platform::readFile(home.path("none"));
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().notFound());

    auto directory = platform::readFile(home.root());
    ASSERT_FALSE(directory);
    EXPECT_FALSE(directory.error().notFound());
    EXPECT_EQ(directory.error().message, "read " + home.root() + ": Is a directory");
}

using ReplaceFileDeathTest = ::testing::Test;

// As an ordinary user: a file that is not writable is refused, and a
// writable file in a read-only directory is still replaced (in place).
TEST(ReplaceFileDeathTest, RespectsPermissions) {
    TempHome home;
    EXPECT_EXIT(
        {
            configuration::testing::becomeUnprivilegedOwnerOf(home.root());
            writeText(home.path("ro.json"), "keep");
            std::filesystem::permissions(home.path("ro.json"), std::filesystem::perms(0400));
            auto refused = platform::replaceFile(home.path("ro.json"), "x", 0600);
            if (refused || !refused.error().permissionDenied() || readText(home.path("ro.json")) != "keep") {
                std::fprintf(stderr, "read-only file was replaced\n");
                std::_Exit(1);
            }
            writeText(home.path("locked/in.json"), "old content");
            std::filesystem::permissions(home.path("locked"), std::filesystem::perms(0500));
            if (!platform::replaceFile(home.path("locked/in.json"), "new", 0600) ||
                readText(home.path("locked/in.json")) != "new") {
                std::fprintf(stderr, "file in a read-only directory was not written\n");
                std::_Exit(1);
            }
            auto fresh = platform::replaceFile(home.path("locked/fresh.json"), "x", 0600);
            if (fresh || !fresh.error().permissionDenied()) {
                std::fprintf(stderr, "new file in a read-only directory was created\n");
                std::_Exit(1);
            }
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A writer killed at an arbitrary moment leaves the old or the new content,
// never a part of either.
TEST(ReplaceFile, KilledWriterLeavesACompleteFile) {
    TempHome home;
    const std::string path = home.path("settings.json");
    const std::string oldContent(256 * 1024, 'o');
    const std::string newContent(512 * 1024, 'n');
    for (int round = 0; round < 6; ++round) {
        ASSERT_TRUE(platform::replaceFile(path, oldContent, 0600));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (;;) (void)platform::replaceFile(path, newContent, 0600);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(3 + 5 * round));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        const std::string left = readText(path);
        EXPECT_TRUE(left == oldContent || left == newContent) << "round " << round << ": " << left.size() << " bytes";
    }
}

}  // namespace
