/*
 * Runs kubeconfig::unzip on small archives built for each case and checks the resulting tree:
 * contents, permission bits, error messages and what is left on disk after a refusal. The fixture
 * gives each test its own temporary directory and a fixed umask, on which the expected bits
 * depend. Tests with default limits go through extract, while those with lowered limits call unzip
 * directly. Table-driven tests clear the destination before each case, so files of one case cannot
 * satisfy the checks of the next.
 */
#include "plugin/kubeconfig/unzip.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

#include "support/zip_builder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ZipEntry;

// Archives are written beside the destination, not in it, so listing dest_ shows extracted entries
// alone.
class Unzip : public ::testing::Test {
protected:
    void SetUp() override {
        // The umask belongs to the whole process, so the old one is kept for TearDown. With 022, a
        // default file mode of 0666 ends up as 0644 on any machine.
        oldMask_ = ::umask(022);
        std::string pattern = (fs::temp_directory_path() / "unzip-test-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so pattern holds the real path afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        // Named but not created: unzip has to make it, and some tests check that it did not.
        dest_ = root_ + "/dest";
    }
    void TearDown() override {
        fs::remove_all(root_);
        ::umask(oldMask_);
    }

    Status extract(const std::vector<ZipEntry>& entries) {
        const std::string archive = root_ + "/a.zip";
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and so do not
        // compile in a function returning Status.
        EXPECT_TRUE(testsupport::WriteZip(archive, entries));
        return kubeconfig::unzip(archive, dest_);
    }

    // Gives an empty string for a file that cannot be opened, so comparing with non-empty content
    // also proves that the file exists.
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // lstat looks at a link itself, not its target, and the mask 07777 keeps the set-user-ID,
    // set-group-ID and sticky bits, so that one left on by mistake shows up.
    static unsigned bits(const fs::path& path) {
        struct stat info{};
        EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
        return info.st_mode & 07777;
    }

    mode_t oldMask_ = 0;
    std::string root_, dest_;
};

TEST_F(Unzip, ExtractsDirectoriesAndFilesWithLimitedBits) {
    // The entries cover the sources of permission bits: a directory's own mode, a file's mode,
    // parents without an entry, and no mode at all. The last one also checks that ".." inside a
    // name is resolved as long as the result stays below the destination.
    ASSERT_TRUE(extract({
        {"kubeConfig/", "", S_IFDIR | 0750},
        {"kubeConfig/config.yml", "apiVersion: v1\n", S_IFREG | 0640},
        {"kubeConfig/run.sh", "x", S_IFREG | 04755},
        {"odd/", "", S_IFDIR | 0644},
        {"deep/er/file", "f", S_IFREG | 0600},
        {"dos.txt", "d", 0},
        {"a/../b.txt", "b", S_IFREG | 0644},
    }));
    EXPECT_EQ(read(dest_ + "/kubeConfig/config.yml"), "apiVersion: v1\n");
    EXPECT_EQ(bits(dest_ + "/kubeConfig"), 0750u);
    EXPECT_EQ(bits(dest_ + "/kubeConfig/config.yml"), 0640u);
    EXPECT_EQ(bits(dest_ + "/kubeConfig/run.sh"), 0755u);  // no set-user-ID bit
    // 0644 | 0700 | (0444 >> 2) is 0755, from which the umask 022 takes nothing.
    EXPECT_EQ(bits(dest_ + "/odd"), 0755u);                // readable, so enterable
    // No entry names this directory; its bits come from the file's 0600, which gives 0700.
    EXPECT_EQ(bits(dest_ + "/deep/er"), 0700u);
    EXPECT_EQ(read(dest_ + "/deep/er/file"), "f");
    // A mode of 0 means none was recorded: 0666 less 022.
    EXPECT_EQ(bits(dest_ + "/dos.txt"), 0644u);
    EXPECT_EQ(read(dest_ + "/b.txt"), "b");
}

TEST_F(Unzip, RefusesEntriesOutsideTheDestination) {
    struct Case {
        const char* name;
        std::string entry;
    };
    // Lies inside root_, so a file that did escape the destination would still be removed by
    // TearDown.
    const std::string outside = root_ + "/outside.txt";
    const Case cases[] = {
        {"parent segment", "../outside.txt"},
        {"climbing after descending", "sub/../../outside.txt"},
        {"absolute", outside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dest_);
        // The bad entry sits between two good ones to show the order: the one before it stays, the
        // one after it is not reached.
        Status result = extract({{"first.txt", "1"}, {c.entry, "evil"}, {"last.txt", "3"}});
        ASSERT_FALSE(result);
        EXPECT_NE(result.error().message.find("\"" + c.entry + "\""), std::string::npos) << result.error().message;
        EXPECT_FALSE(fs::exists(outside));
        EXPECT_TRUE(fs::exists(dest_ + "/first.txt"));
        EXPECT_FALSE(fs::exists(dest_ + "/last.txt"));
    }
}

TEST_F(Unzip, WritesSymbolicLinksAsRegularFiles) {
    // The second entry has no mode, so its trailing slash alone makes it a directory.
    ASSERT_TRUE(extract({{"link", "/etc/passwd", S_IFLNK | 0777}, {"link2/", "", 0}}));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dest_ + "/link")));
    EXPECT_EQ(read(dest_ + "/link"), "/etc/passwd");
    // The link's own 0777 is ignored in favour of the default 0666, less the umask.
    EXPECT_EQ(bits(dest_ + "/link"), 0644u);
}

// An archive of a few KB of zeros may unpack to gigabytes: extraction ends
// at the limits, counted as the bytes are written, and the file that went
// past them is removed.
TEST_F(Unzip, EndsAtTheSizeLimits) {
    // Sets the first two members, entry at 1 MB and total at 2 MB; the remaining limits keep their
    // defaults.
    const kubeconfig::UnzipLimits limits{std::size_t{1} << 20, std::size_t{2} << 20};
    const std::string megabyte(std::size_t{1} << 20, '\0');
    struct Case {
        const char* name;
        std::vector<ZipEntry> entries;
        std::string message;  // empty: extracted
        std::vector<std::string> files;
    };
    // The first case meets both limits exactly, which is allowed. In the last one each file is
    // within the entry limit, but the single byte of "c" brings the total to 2097153, one past 2
    // MB, so "c" is removed and the two full files stay.
    const Case cases[] = {
        {"entries up to both limits", {{"a", megabyte}, {"b", megabyte}}, "", {"a", "b"}},
        {"one entry a byte too large",
         {{"a", "x"}, {"big", megabyte + "x"}, {"c", "c"}},
         "Archive entry \"big\" unpacks to more than 1 MB, the limit for one file of a cluster configuration",
         {"a"}},
        {"the total a byte too large",
         {{"a", megabyte}, {"b", megabyte}, {"c", "x"}},
         "The archive unpacks to more than 2 MB, the limit for a cluster configuration",
         {"a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dest_);
        const std::string archive = root_ + "/limits.zip";
        ASSERT_TRUE(testsupport::WriteZip(archive, c.entries));
        const Status result = kubeconfig::unzip(archive, dest_, limits);
        if (c.message.empty()) {
            EXPECT_TRUE(result) << result.error().message;
        } else {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().message, c.message);
        }
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(dest_)) files.push_back(entry.path().filename().string());
        // A directory iterator gives entries in no particular order.
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, c.files);
    }
}

// Tens of thousands of empty folders, or folders nested far deeper than any
// configuration, are refused as a whole before anything is written: no
// destination, no partial tree to clean up.
TEST_F(Unzip, RefusesTooManyOrTooDeepEntriesBeforeWritingAnything) {
    kubeconfig::UnzipLimits limits;
    limits.entries = 4;
    limits.depth = 3;
    limits.nameLength = 12;
    struct Case {
        const char* name;
        std::vector<ZipEntry> entries;
        std::string message;  // empty: extracted
    };
    // "a/b/c/d/" counts as 4 levels because its trailing slash adds none. "a/bcdefghijk" is 2 + 10
    // = 12 bytes, just at the limit, and "x/../a/bcdefghijk" passes although it is 17 bytes as
    // stored, since it resolves to the same 12.
    const Case cases[] = {
        {"at both limits", {{"a/", ""}, {"a/b/", ""}, {"a/b/c.yml", "c"}, {"d", "d"}}, ""},
        {"one entry too many",
         {{"a/", ""}, {"a/1", "1"}, {"a/2", "2"}, {"a/3", "3"}, {"a/4", "4"}},
         "The archive holds 5 entries, more than 4, the limit for a cluster configuration"},
        {"a folder one level too deep",
         {{"a/", ""}, {"a/b/c/d/", ""}},
         "Archive entry \"a/b/c/d/\" lies 4 levels deep, more than 3, the limit for a cluster configuration"},
        {"a file one level too deep, after others",
         {{"kube.yml", "k"}, {"a/b/c/d.yml", "d"}},
         "Archive entry \"a/b/c/d.yml\" lies 4 levels deep, more than 3, the limit for a cluster configuration"},
        {"depth counted after \"..\" is resolved", {{"a/b/../../c/d/e", "e"}}, ""},
        {"a name at the length limit", {{"a/bcdefghijk", "x"}}, ""},
        {"a name one byte too long",
         {{"a/bcdefghijkl", "x"}},
         "Archive entry \"a/bcdefghijkl\" has a name of 13 bytes, more than 12, the limit for a cluster configuration"},
        {"length counted after \"..\" is resolved", {{"x/../a/bcdefghijk", "x"}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dest_);
        const std::string archive = root_ + "/limits.zip";
        ASSERT_TRUE(testsupport::WriteZip(archive, c.entries));
        const Status result = kubeconfig::unzip(archive, dest_, limits);
        if (c.message.empty()) {
            EXPECT_TRUE(result) << result.error().message;
            EXPECT_TRUE(fs::exists(dest_));
        } else {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().message, c.message);
            // Holds even for the case whose first entry is acceptable, which shows that the whole
            // archive is examined before the first write.
            EXPECT_FALSE(fs::exists(dest_));
        }
    }
}

TEST_F(Unzip, ReportsArchiveAndFileErrors) {
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // unzip opens the file.
    std::ofstream(root_ + "/bad.zip") << "not a zip";
    EXPECT_FALSE(kubeconfig::unzip(root_ + "/bad.zip", dest_));
    EXPECT_FALSE(kubeconfig::unzip(root_ + "/missing.zip", dest_));

    // A directory already stands where the file should go, so creating the file fails, and the
    // message has to name the path.
    fs::create_directories(dest_ + "/taken");
    Status result = extract({{"taken", "x"}});
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().message.find(dest_ + "/taken"), std::string::npos) << result.error().message;
}

}  // namespace
