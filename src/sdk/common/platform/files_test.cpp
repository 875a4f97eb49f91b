/*
 * Exercises the platform file functions against the real file system and compares the content,
 * mode, owner and error text they leave. Each test works inside a TempHome, so the paths it makes
 * belong to that test. Steps that need another user, a sudden kill or several writers at once run
 * in child processes, which report through their exit status or through the files they leave, and
 * the parent then checks the result. The expected messages follow the pattern operation, path,
 * system reason.
 */
#include "sdk/common/platform/files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "support/temp_home.h"

namespace {

using testsupport::ModeOf;
using testsupport::ReadText;
using testsupport::TempHome;
using testsupport::WriteText;

TEST(MakeDirectories, CreatesMissingParentsWithExactlyTheMode) {
    TempHome home;
    const std::string existing = home.Path("kept");
    std::filesystem::create_directory(existing);
    // Set explicitly because the process umask also shapes the mode of a new directory. 0755
    // differs from the 0700 requested below, so a call that touched the existing parent would
    // show.
    std::filesystem::permissions(existing, std::filesystem::perms(0755));

    ASSERT_TRUE(platform::MakeDirectories(existing + "/a/b", 0700));
    EXPECT_EQ(ModeOf(existing), 0755);
    EXPECT_EQ(ModeOf(existing + "/a"), 0700);
    EXPECT_EQ(ModeOf(existing + "/a/b"), 0700);
    // Asking again for a directory that is already there counts as success.
    EXPECT_TRUE(platform::MakeDirectories(existing + "/a/b", 0700));

    WriteText(home.Path("file"), "x");
    // The parent "file" is a regular file, so the walk stops there and the message names that
    // component, not the full path "file/sub".
    auto blocked = platform::MakeDirectories(home.Path("file/sub"), 0700);
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().message, "mkdir " + home.Path("file") + ": Not a directory");
}

TEST(ReplaceFileContents, WritesOwnerOnlyFilesAndLeavesNoTemporaryBehind) {
    TempHome home;
    const std::string path = home.Path("settings.json");
    ASSERT_TRUE(platform::ReplaceFileContents(path, "first", 0600));
    EXPECT_EQ(ReadText(path), "first");
    EXPECT_EQ(ModeOf(path), 0600);

    // Widened on purpose: the second replacement has to bring the mode back to 0600 instead of
    // carrying over the 0644 of the file it replaces.
    std::filesystem::permissions(path, std::filesystem::perms(0644));
    ASSERT_TRUE(platform::ReplaceFileContents(path, "second", 0600));
    EXPECT_EQ(ReadText(path), "second");
    EXPECT_EQ(ModeOf(path), 0600);

    // The root should hold settings.json alone; a temporary file left by either replacement would
    // raise the count above 1.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(home.Root())) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(ReplaceFileContents, FollowsASymbolicLink) {
    TempHome home;
    WriteText(home.Path("real/settings.json"), "old");
    // The link and its target lie in different folders. A plain rename onto link.json would turn
    // the link into a regular file and leave "old" in the real one, which the two checks below
    // would catch.
    std::filesystem::create_symlink(home.Path("real/settings.json"), home.Path("link.json"));
    ASSERT_TRUE(platform::ReplaceFileContents(home.Path("link.json"), "new", 0600));
    EXPECT_TRUE(std::filesystem::is_symlink(home.Path("link.json")));
    EXPECT_EQ(ReadText(home.Path("real/settings.json")), "new");
}

TEST(ReplaceFileContents, ReportsTheSystemError) {
    TempHome home;
    std::filesystem::create_directory(home.Path("dir.json"));
    // Here the failure is reported as "write", while a missing parent folder further down is
    // reported as "open", so the operation in the message tells the two cases apart.
    auto overDirectory = platform::ReplaceFileContents(home.Path("dir.json"), "x", 0600);
    ASSERT_FALSE(overDirectory);
    EXPECT_EQ(overDirectory.error().message, "write " + home.Path("dir.json") + ": Is a directory");

    auto noDirectory = platform::ReplaceFileContents(home.Path("missing/x.json"), "x", 0600);
    ASSERT_FALSE(noDirectory);
    EXPECT_TRUE(noDirectory.error().NotFound());
    EXPECT_EQ(noDirectory.error().message, "open " + home.Path("missing/x.json") + ": No such file or directory");
}

TEST(ReadFile, ClassifiesFailures) {
    TempHome home;
    auto missing = platform::ReadFile(home.Path("none"));
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().NotFound());

    // POSIX lets a directory be opened for reading and fails only on the read itself, hence "read"
    // and not "open" in the message.
    auto directory = platform::ReadFile(home.Root());
    ASSERT_FALSE(directory);
    EXPECT_FALSE(directory.error().NotFound());
    EXPECT_EQ(directory.error().message, "read " + home.Root() + ": Is a directory");
}

using ReplaceFileContentsDeathTest = ::testing::Test;

// As an ordinary user: a file that is not writable is refused, and a
// writable file in a read-only directory is still replaced (in place).
TEST(ReplaceFileContentsDeathTest, RespectsPermissions) {
    TempHome home;
    // EXPECT_EXIT runs the block in a child process, so the change of user does not affect the
    // tests that follow. Failed expectations in a child would not reach the parent, so each check
    // prints a reason and exits with 1, and only the full run exits with 0.
    EXPECT_EXIT(
        {
            testsupport::BecomeUnprivilegedOwnerOf(home.Root());
            WriteText(home.Path("ro.json"), "keep");
            std::filesystem::permissions(home.Path("ro.json"), std::filesystem::perms(0400));
            auto refused = platform::ReplaceFileContents(home.Path("ro.json"), "x", 0600);
            if (refused || !refused.error().PermissionDenied() || ReadText(home.Path("ro.json")) != "keep") {
                // Renaming over a file needs write permission on the folder, not on the file, so a
                // 0400 file is kept only if its own permission is checked. The content is compared
                // as well, in case an error is returned after the damage is done.
                std::fprintf(stderr, "read-only file was replaced\n");
                std::_Exit(1);
            }
            WriteText(home.Path("locked/in.json"), "old content");
            std::filesystem::permissions(home.Path("locked"), std::filesystem::perms(0500));
            if (!platform::ReplaceFileContents(home.Path("locked/in.json"), "new", 0600) ||
                ReadText(home.Path("locked/in.json")) != "new") {
                // Mode 0500 on the folder rules out a temporary file beside the target, which
                // leaves writing in place. The new text is shorter than the old, so a missing
                // truncation would leave "new content" instead of "new".
                std::fprintf(stderr, "file in a read-only directory was not written\n");
                std::_Exit(1);
            }
            auto fresh = platform::ReplaceFileContents(home.Path("locked/fresh.json"), "x", 0600);
            if (fresh || !fresh.error().PermissionDenied()) {
                // With no existing file to write into and no right to add one to the folder, the
                // call has to fail with a permission error.
                std::fprintf(stderr, "new file in a read-only directory was created\n");
                std::_Exit(1);
            }
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Run as root (sudo) on another user's file, the replacement keeps that
// user's ownership, as writing the file in place would.
TEST(ReplaceFileContents, KeepsTheOwnerAndGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user takes root";
    TempHome home;
    const std::string path = home.Path("config");
    WriteText(path, "old");
    // The user and group ids differ, so mixing up the two would be noticed.
    ASSERT_EQ(::chown(path.c_str(), 4321, 4322), 0);
    ASSERT_TRUE(platform::ReplaceFileContents(path, "new", 0600));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
    EXPECT_EQ(ReadText(path), "new");
}

// A writer that may not give a new file the old one's owner (a file of
// another user in a folder open to all) writes it in place instead.
TEST(ReplaceFileContentsDeathTest, WritesInPlaceWhenTheOwnerCannotBeKept) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user takes root";
    TempHome home;
    const std::string path = home.Path("shared/config");
    WriteText(path, "old");
    ASSERT_EQ(::chown(path.c_str(), 4321, 4321), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(home.Path("shared").c_str(), 0777), 0);
    // The unprivileged child has to pass through the home folder to reach "shared", which takes
    // search permission for others.
    ASSERT_EQ(::chmod(home.Path("").c_str(), 0755), 0);
    // The child may write the file (0666) and create entries in its folder (0777), so the only
    // thing it cannot do is give a new file to user 4321. The group is changed before the user,
    // because setgid needs the privilege that setuid gives up. Exit code 92 marks a failed change
    // of user, 1 a failed replacement.
    EXPECT_EXIT(
        {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) std::_Exit(92);
            if (!platform::ReplaceFileContents(path, "new", 0666)) std::_Exit(1);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // Checked in the parent: had the child put a file of its own in place, the owner would be
    // 65534 instead of 4321.
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(ReadText(path), "new");
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(home.Path("shared"))) ++entries;
    EXPECT_EQ(entries, 1) << "no temporary file is left";
}

// A writer killed at an arbitrary moment leaves the old or the new content,
// never a part of either.
TEST(ReplaceFileContents, KilledWriterLeavesACompleteFile) {
    TempHome home;
    const std::string path = home.Path("settings.json");
    // The two contents differ in letter and in length, 262144 against 524288 bytes, so a mixture
    // or a cut-off file equals neither, and the size printed on failure hints at what happened.
    const std::string oldContent(256 * 1024, 'o');
    const std::string newContent(512 * 1024, 'n');
    for (int round = 0; round < 6; ++round) {
        // Every round starts again from the old content, whatever the killed writer of the round
        // before left.
        ASSERT_TRUE(platform::ReplaceFileContents(path, oldContent, 0600));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child never leaves this loop by itself, so it cannot fall through into the rest
            // of the test; only the SIGKILL below ends it.
            for (;;) (void)platform::ReplaceFileContents(path, newContent, 0600);
        }
        // The delay grows with the round, 3, 8, 13, 18, 23 and 28 ms, so that the kill hits the
        // writer at different points.
        std::this_thread::sleep_for(std::chrono::milliseconds(3 + 5 * round));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        // Read only after waitpid has collected the child, so no writer is still changing the
        // file.
        const std::string left = ReadText(path);
        EXPECT_TRUE(left == oldContent || left == newContent) << "round " << round << ": " << left.size() << " bytes";
    }
}

// What a save killed half-way left beside the file goes; nothing else does.
TEST(RemoveLeftoverTemporaryFiles, RemovesOnlyTheFilesTemporaryFiles) {
    TempHome home;
    const std::string path = home.Path("config.json");
    WriteText(path, "{}");
    struct Case {
        const char* name;
        bool removed;
    };
    // A name goes only when it is ".config.json.tmp-" followed by at least one more character. The
    // bare prefix, a name without the leading dot, and names with other text before ".tmp-" each
    // miss that rule in one way and must stay.
    const Case cases[] = {
        {".config.json.tmp-a1B2c3", true},
        {".config.json.tmp-1234-5", true},
        {".config.json.tmp-", false},
        {".config.json.corrupt.tmp-a1B2c3", false},
        {".other.json.tmp-a1B2c3", false},
        {"config.json.tmp-a1B2c3", false},
        {"config.json.lock", false},
    };
    for (const Case& c : cases) WriteText(home.Path(c.name), "tokens");
    // Its name matches the pattern, but it is a directory, and only regular files may be removed.
    std::filesystem::create_directory(home.Path(".config.json.tmp-folder"));
    platform::RemoveLeftoverTemporaryFiles(path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::filesystem::exists(home.Path(c.name)), !c.removed);
    }
    EXPECT_TRUE(std::filesystem::exists(home.Path(".config.json.tmp-folder")));
    EXPECT_EQ(ReadText(path), "{}");
}

TEST(CreateNewFile, NeverOverwritesOrFollowsALink) {
    TempHome home;
    const std::string path = home.Path("archive.zip");
    ASSERT_TRUE(platform::CreateNewFile(path, 0600));
    EXPECT_EQ(ModeOf(path), 0600);
    WriteText(path, "kept");
    auto again = platform::CreateNewFile(path, 0600);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().message, "open " + path + ": File exists");
    EXPECT_EQ(ReadText(path), "kept");

    // The link dangles: "elsewhere" does not exist. An open that followed it would create that
    // file, so both the refusal and its continued absence are checked.
    std::filesystem::create_symlink(home.Path("elsewhere"), home.Path("link.zip"));
    EXPECT_FALSE(platform::CreateNewFile(home.Path("link.zip"), 0600));
    EXPECT_FALSE(std::filesystem::exists(home.Path("elsewhere")));
}

TEST(MakeUniqueDirectory, GivesEachCallANewOwnerOnlyDirectory) {
    TempHome home;
    // Both calls get the same prefix, so the difference between the results comes from the
    // function itself.
    auto first = platform::MakeUniqueDirectory(home.Path(".work-"));
    auto second = platform::MakeUniqueDirectory(home.Path(".work-"));
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    for (const std::string& made : {*first, *second}) {
        EXPECT_TRUE(made.starts_with(home.Path(".work-"))) << made;
        EXPECT_EQ(ModeOf(made), 0700) << made;
    }
    // Missing parents are not created; the call fails instead.
    EXPECT_FALSE(platform::MakeUniqueDirectory(home.Path("missing/.work-")));
}

TEST(ReplaceDirectory, PutsTheNewDirectoryInPlaceOfWhateverWasThere) {
    // A null asideEntry means that the content of the aside folder is not checked for that case.
    struct Case {
        const char* name;
        void (*prepare)(const TempHome& home);  // what lies at "target" before
        const char* asideEntry;                 // what ends up in the aside folder
    };
    const Case cases[] = {
        {"nothing", [](const TempHome&) {}, nullptr},
        {"a directory", [](const TempHome& home) { WriteText(home.Path("target/old/file.yml"), "old"); }, "old"},
        {"a file", [](const TempHome& home) { WriteText(home.Path("target"), "a file"); }, nullptr},
        {"a link to a directory",
         [](const TempHome& home) {
             WriteText(home.Path("linked/keep.yml"), "keep");
             std::filesystem::create_directory_symlink(home.Path("linked"), home.Path("target"));
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        c.prepare(home);
        WriteText(home.Path("new/config.yml"), "new");
        std::filesystem::create_directory(home.Path("aside"));

        ASSERT_TRUE(platform::ReplaceDirectory(home.Path("new"), home.Path("target"), home.Path("aside")));
        EXPECT_EQ(ReadText(home.Path("target/config.yml")), "new");
        EXPECT_FALSE(std::filesystem::exists(home.Path("target/old")));
        EXPECT_FALSE(std::filesystem::exists(home.Path("new")));
        const auto aside = std::vector<std::filesystem::path>(std::filesystem::directory_iterator(home.Path("aside")), {});
        // The name given to the moved directory is left to the implementation, so the test
        // requires a single entry and looks for "old" inside it.
        if (c.asideEntry) {
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_TRUE(std::filesystem::exists(aside.front() / c.asideEntry));
        }
        // Replacing a link must leave the folder it points to untouched. In the other cases
        // "linked" was never made, and the comparison relies on ReadText giving an empty string
        // for a missing file.
        EXPECT_EQ(ReadText(home.Path("linked/keep.yml")), std::string(c.name) == "a link to a directory" ? "keep" : "");
    }
}

// Processes replacing the same directory at once all succeed, and what is
// left is one of their directories whole, never a mix.
TEST(ReplaceDirectory, ConcurrentReplacementsLeaveOneWholeDirectory) {
    TempHome home;
    const std::string target = home.Path("cluster");
    // Makes 4 * 40 = 160 replacements of the same target. A child fails at most 40 times, so its
    // count fits into an exit status.
    constexpr int writers = 4, rounds = 40, files = 5;
    std::vector<pid_t> children;
    for (int writer = 0; writer < writers; ++writer) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child leaves through _exit, so the destructor of its copy of home does not run while
        // the other processes still use the folder.
        if (child == 0) {
            int failures = 0;
            for (int round = 0; round < rounds; ++round) {
                // Each round has a folder of its own, such as "w2-17", so the writers compete for
                // the target only.
                const std::string own = home.Path("w" + std::to_string(writer) + "-" + std::to_string(round));
                // All five files carry the writer's number, which makes a directory mixed from two
                // writers visible afterwards.
                for (int f = 0; f < files; ++f) WriteText(own + "/new/" + std::to_string(f), std::to_string(writer));
                std::filesystem::create_directory(own + "/aside");
                if (!platform::ReplaceDirectory(own + "/new", target, own + "/aside")) ++failures;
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
    // The first file names the winner. Every entry must agree with it, and the count must be
    // exactly five, so missing and surplus files are caught too.
    const std::string owner = ReadText(target + "/0");
    EXPECT_FALSE(owner.empty());
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(target)) {
        ++count;
        EXPECT_EQ(ReadText(entry.path().string()), owner) << entry.path();
    }
    EXPECT_EQ(count, files);
}

}  // namespace
