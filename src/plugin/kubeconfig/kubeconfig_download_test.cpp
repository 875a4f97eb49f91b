/*
 * Exercises StoreKubeConfig in a temporary directory, with a download function that writes a zip
 * built from a list of entries instead of asking a service. A test fills that list, calls store
 * with a cluster name, then checks the returned path, the requested paths and what lies below the
 * base directory. The fixture makes a new root for each test and deletes it afterwards, so tests
 * share no files there. It leaves the base directory uncreated, which lets a test see whether the
 * code under test made it.
 */
#include "plugin/kubeconfig/kubeconfig_download.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "support/zip_builder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ZipEntry;

// Serves one archive in place of the service and records what was asked.
struct FakeDownload {
    std::vector<ZipEntry> archive;
    std::vector<std::string> paths;
    // The target of the latest download; empty means none took place, which expectNoArchive relies
    // on.
    std::string file;
    unsigned folderMode = 0;  // of the folder the archive goes to

    // The returned function captures this object by pointer, so the object must outlive it. In
    // exchange the records land here and not in a copy held by the std::function.
    kubeconfig::DownloadBinaryFunc Func() {
        return [this](const std::string& path, const std::string& target) -> Status {
            paths.push_back(path);
            file = target;
            struct stat info{};
            // Read while the download runs, because the folder is gone once StoreKubeConfig
            // returns. The mask drops the file type bits: a directory with mode 040700 is recorded
            // as 0700.
            if (::stat(fs::path(target).parent_path().c_str(), &info) == 0) folderMode = info.st_mode & 07777;
            if (!testsupport::WriteZip(target, archive)) return Fail("cannot write archive");
            return {};
        };
    }
};

class StoreKubeConfig : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kubeconfig-test-XXXXXX").string();
        // mkdtemp replaces the X characters in the string itself, so root_ can take the name only
        // after this call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        // Several levels below root_, none of them made here, so a successful run has to create
        // the missing parents too.
        base_ = root_ + "/plugins/pelorin-service/clusters";
    }
    void TearDown() override { fs::remove_all(root_); }

    Result<std::string> store(std::string_view cluster) {
        return kubeconfig::StoreKubeConfig(cluster, base_, download_.Func());
    }
    // The archive and the run's own folder are gone, whatever happened.
    void expectNoArchive() {
        EXPECT_FALSE(download_.file.empty());
        // The parent is the run's own folder, so its absence covers the archive and everything
        // unpacked beside it.
        EXPECT_FALSE(fs::exists(fs::path(download_.file).parent_path())) << download_.file;
        for (const auto& entry : fs::directory_iterator(base_)) {
            const std::string name = entry.path().filename().string();
            // This looks at every name in the base directory, including those a test planted. The
            // test that plants ".kubeConfig-other" therefore compares baseEntries instead.
            EXPECT_FALSE(name.ends_with(".zip") || name.starts_with(".kubeConfig")) << entry.path();
        }
    }
    // The names in the base directory.
    std::vector<std::string> baseEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(base_)) names.push_back(entry.path().filename().string());
        // A directory iterator gives no fixed order. Sorting makes the lists comparable, with
        // ".kubeConfig-other" before "c1" and "c1" before "kubeConfig-a".
        std::sort(names.begin(), names.end());
        return names;
    }
    static void write(const std::string& path, const std::string& text) {
        fs::create_directories(fs::path(path).parent_path());
        // The temporary stream is destroyed at the end of the statement, so the text is on disk
        // before the next step reads it.
        std::ofstream(path) << text;
    }

    std::string root_, base_;
    FakeDownload download_;
};

TEST_F(StoreKubeConfig, CreatesTheBaseDirectoryAndReturnsTheYamlPath) {
    // "ca.pem" sorts before "kube-c1.yml", so the expected path also shows that the file is picked
    // by its extension and not just by order.
    download_.archive = {{"kubeConfig-c1/", ""}, {"kubeConfig-c1/ca.pem", "ca"}, {"kubeConfig-c1/kube-c1.yml", "y"}};
    Result<std::string> path = store("c1");
    ASSERT_TRUE(path) << path.error().message;
    EXPECT_EQ(*path, base_ + "/c1/kube-c1.yml");
    EXPECT_EQ(download_.paths, std::vector<std::string>{"/clusters/c1/config"});
    // The archive went to a folder of this run's own, below the base directory.
    const fs::path archive(download_.file);
    EXPECT_EQ(archive.parent_path().parent_path(), base_);
    EXPECT_TRUE(archive.parent_path().filename().string().starts_with(".kubeConfig-")) << archive;
    EXPECT_TRUE(archive.filename().string().starts_with("kubeConfig-")) << archive;
    EXPECT_EQ(archive.extension(), ".zip");
    EXPECT_EQ(download_.folderMode, 0700u);
    struct stat info{};
    ASSERT_EQ(::stat(base_.c_str(), &info), 0);
    // Only group and other write bits survive the two masks: 0755 and 0700 both give 0, while 0775
    // gives 020 and fails. A stricter umask therefore still passes.
    EXPECT_EQ(info.st_mode & 0777 & ~0755, 0u);
    EXPECT_EQ(baseEntries(), std::vector<std::string>{"c1"});
    expectNoArchive();
}

TEST_F(StoreKubeConfig, ReplacesTheOldClusterDirectoryCompletely) {
    // One file at the top and one in a subdirectory: extracting over the old directory would leave
    // both behind.
    write(base_ + "/c1/old.yml", "old");
    write(base_ + "/c1/sub/left.txt", "old");
    download_.archive = {{"kubeConfig-x/new.yml", "new"}};
    Result<std::string> path = store("c1");
    ASSERT_TRUE(path) << path.error().message;
    EXPECT_EQ(*path, base_ + "/c1/new.yml");
    EXPECT_FALSE(fs::exists(base_ + "/c1/old.yml"));
    EXPECT_FALSE(fs::exists(base_ + "/c1/sub"));
}

// Only what this run unpacked counts: folders left by an earlier run that
// was killed, or being filled by another run, are neither taken nor touched.
TEST_F(StoreKubeConfig, TakesTheFirstSortedDirectoryAndYamlFileOfItsOwnArchive) {
    write(base_ + "/kubeConfig-a/stale.yml", "stale");
    write(base_ + "/.kubeConfig-other/unpacked/kubeConfig-0/other.yml", "another run's");
    write(base_ + "/kubeConfig-0.zip.d", "a file");
    // The entries are listed in reverse on purpose: sorted, kubeConfig-b comes before kubeConfig-c
    // and a.yml before b.yml. The planted kubeConfig-a would sort ahead of both if the base
    // directory were searched.
    download_.archive = {{"kubeConfig-c/c.yml", "c"}, {"kubeConfig-b/b.yml", "b"}, {"kubeConfig-b/a.yml", "a"}};
    Result<std::string> path = store("c1");
    ASSERT_TRUE(path) << path.error().message;
    EXPECT_EQ(*path, base_ + "/c1/a.yml");
    EXPECT_TRUE(fs::exists(base_ + "/c1/b.yml"));
    EXPECT_EQ(baseEntries(), (std::vector<std::string>{".kubeConfig-other", "c1", "kubeConfig-0.zip.d", "kubeConfig-a"}));
    EXPECT_TRUE(fs::exists(base_ + "/kubeConfig-a/stale.yml"));
    EXPECT_TRUE(fs::exists(base_ + "/.kubeConfig-other/unpacked/kubeConfig-0/other.yml"));
}

// A cluster may itself be named like the archive's folder.
TEST_F(StoreKubeConfig, AClusterNamedKubeConfigIsReplacedLikeAnyOther) {
    // The second round meets the directory the first one left, and reading the content back proves
    // it was replaced.
    for (const char* content : {"first", "second"}) {
        SCOPED_TRACE(content);
        download_.archive = {{"kubeConfig-x/k.yml", content}};
        Result<std::string> path = store("kubeConfig");
        ASSERT_TRUE(path) << path.error().message;
        EXPECT_EQ(*path, base_ + "/kubeConfig/k.yml");
        std::ifstream in(*path);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content);
        EXPECT_EQ(baseEntries(), std::vector<std::string>{"kubeConfig"});
    }
}

TEST_F(StoreKubeConfig, EncodesTheClusterInThePathAndKeepsItAsDirectoryName) {
    download_.archive = {{"kubeConfig-x/k.yml", "k"}};
    // The space and the question mark need encoding in a URL, as %20 and %3F, but are valid in a
    // directory name.
    Result<std::string> path = store("my cluster?");
    ASSERT_TRUE(path) << path.error().message;
    EXPECT_EQ(download_.paths, std::vector<std::string>{"/clusters/my%20cluster%3F/config"});
    EXPECT_EQ(*path, base_ + "/my cluster?/k.yml");
}

TEST_F(StoreKubeConfig, RefusesUnsafeClusterNamesBeforeAnyRequest) {
    for (const char* name : {"..", "../..", ".", "", "a/b", "a\\b", "/etc"}) {
        SCOPED_TRACE(name);
        Result<std::string> path = store(name);
        ASSERT_FALSE(path);
        EXPECT_TRUE(path.error().message.starts_with("Invalid cluster name or ID \"" + std::string(name) + "\""))
            << path.error().message;
    }
    EXPECT_TRUE(download_.paths.empty());
    // The fixture did not create the base directory, so its absence shows that the name is checked
    // before anything is made on disk.
    EXPECT_FALSE(fs::exists(base_));
}

TEST_F(StoreKubeConfig, FailuresLeaveNoArchive) {
    struct Case {
        const char* name;
        std::vector<ZipEntry> archive;
        const char* error;  // start of the message
    };
    const Case cases[] = {
        {"parent entry", {{"kubeConfig-x/k.yml", "k"}, {"../escaped.yml", "evil"}}, "Archive entry \"../escaped.yml\""},
        {"absolute entry", {{"/tmp/pelorin-absolute-entry.yml", "evil"}}, "Archive entry \"/tmp/pelorin-absolute-entry.yml\""},
        {"no configuration directory", {{"other/k.yml", "k"}}, "Unable to locate extracted configuration directory"},
        {"no yaml", {{"kubeConfig-x/k.yaml", "k"}}, "Unable to locate kube config in zip archive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so each starts again from a base directory that holds only
        // the configuration in use.
        fs::remove_all(base_);
        write(base_ + "/c1/working.yml", "the configuration in use");
        download_.archive = c.archive;
        Result<std::string> path = store("c1");
        ASSERT_FALSE(path);
        EXPECT_TRUE(path.error().message.starts_with(c.error)) << path.error().message;
        expectNoArchive();
        // A failed run leaves the configuration in use as it was.
        EXPECT_EQ(baseEntries(), std::vector<std::string>{"c1"});
        EXPECT_TRUE(fs::exists(base_ + "/c1/working.yml"));
    }
    EXPECT_FALSE(fs::exists(base_ + "/../escaped.yml"));
    EXPECT_FALSE(fs::exists("/tmp/pelorin-absolute-entry.yml"));
}

TEST_F(StoreKubeConfig, ReturnsTheDownloadErrorUnchanged) {
    // Writes part of the file before failing, so the test also covers the removal of a partial
    // archive.
    Result<std::string> path = kubeconfig::StoreKubeConfig("c1", base_, [](const std::string&, const std::string& file) {
        std::ofstream(file) << "partial";
        return Status(Fail("Cluster not found"));
    });
    ASSERT_FALSE(path);
    EXPECT_EQ(path.error().message, "Cluster not found");
    // is_empty throws for a path that does not exist, so this needs the base directory to be there
    // as well as empty.
    EXPECT_TRUE(fs::is_empty(base_));
}

}  // namespace
