#include "sdk/common/platform/files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "support/temp_home.h"

namespace {

using testsupport::modeOf;
using testsupport::readText;
using testsupport::TempHome;
using testsupport::writeText;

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
            testsupport::becomeUnprivilegedOwnerOf(home.root());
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

TEST(CreateNewFile, NeverOverwritesOrFollowsALink) {
    TempHome home;
    const std::string path = home.path("archive.zip");
    ASSERT_TRUE(platform::createNewFile(path, 0600));
    EXPECT_EQ(modeOf(path), 0600);
    writeText(path, "kept");
    auto again = platform::createNewFile(path, 0600);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().message, "open " + path + ": File exists");
    EXPECT_EQ(readText(path), "kept");

    std::filesystem::create_symlink(home.path("elsewhere"), home.path("link.zip"));
    EXPECT_FALSE(platform::createNewFile(home.path("link.zip"), 0600));
    EXPECT_FALSE(std::filesystem::exists(home.path("elsewhere")));
}

TEST(MakeUniqueDirectory, GivesEachCallANewOwnerOnlyDirectory) {
    TempHome home;
    auto first = platform::makeUniqueDirectory(home.path(".work-"));
    auto second = platform::makeUniqueDirectory(home.path(".work-"));
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    for (const std::string& made : {*first, *second}) {
        EXPECT_TRUE(made.starts_with(home.path(".work-"))) << made;
        EXPECT_EQ(modeOf(made), 0700) << made;
    }
    EXPECT_FALSE(platform::makeUniqueDirectory(home.path("missing/.work-")));
}

TEST(ReplaceDirectory, PutsTheNewDirectoryInPlaceOfWhateverWasThere) {
    struct Case {
        const char* name;
        void (*prepare)(const TempHome& home);  // what lies at "target" before
        const char* asideEntry;                 // what ends up in the aside folder
    };
    const Case cases[] = {
        {"nothing", [](const TempHome&) {}, nullptr},
        {"a directory", [](const TempHome& home) { writeText(home.path("target/old/file.yml"), "old"); }, "old"},
        {"a file", [](const TempHome& home) { writeText(home.path("target"), "a file"); }, nullptr},
        {"a link to a directory",
         [](const TempHome& home) {
             writeText(home.path("linked/keep.yml"), "keep");
             std::filesystem::create_directory_symlink(home.path("linked"), home.path("target"));
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        c.prepare(home);
        writeText(home.path("new/config.yml"), "new");
        std::filesystem::create_directory(home.path("aside"));

        ASSERT_TRUE(platform::replaceDirectory(home.path("new"), home.path("target"), home.path("aside")));
        EXPECT_EQ(readText(home.path("target/config.yml")), "new");
        EXPECT_FALSE(std::filesystem::exists(home.path("target/old")));
        EXPECT_FALSE(std::filesystem::exists(home.path("new")));
        const auto aside = std::vector<std::filesystem::path>(std::filesystem::directory_iterator(home.path("aside")), {});
        if (c.asideEntry) {
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_TRUE(std::filesystem::exists(aside.front() / c.asideEntry));
        }
        EXPECT_EQ(readText(home.path("linked/keep.yml")), std::string(c.name) == "a link to a directory" ? "keep" : "");
    }
}

// Processes replacing the same directory at once all succeed, and what is
// left is one of their directories whole, never a mix.
TEST(ReplaceDirectory, ConcurrentReplacementsLeaveOneWholeDirectory) {
    TempHome home;
    const std::string target = home.path("cluster");
    constexpr int writers = 4, rounds = 40, files = 5;
    std::vector<pid_t> children;
    for (int writer = 0; writer < writers; ++writer) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int failures = 0;
            for (int round = 0; round < rounds; ++round) {
                const std::string own = home.path("w" + std::to_string(writer) + "-" + std::to_string(round));
                for (int f = 0; f < files; ++f) writeText(own + "/new/" + std::to_string(f), std::to_string(writer));
                std::filesystem::create_directory(own + "/aside");
                if (!platform::replaceDirectory(own + "/new", target, own + "/aside")) ++failures;
                std::filesystem::remove_all(own);
            }
            ::_exit(failures);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "failed replacements: " << WEXITSTATUS(status);
    }
    const std::string owner = readText(target + "/0");
    EXPECT_FALSE(owner.empty());
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(target)) {
        ++count;
        EXPECT_EQ(readText(entry.path().string()), owner) << entry.path();
    }
    EXPECT_EQ(count, files);
}

}  // namespace
