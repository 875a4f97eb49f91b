// The merge's choices (the context's name, switching or not, the CA carried
// in the entry) and the removal of a deleted cluster's entries.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "plugin/kubeconfig/kubeconfig_file.h"
#include "plugin/kubeconfig/kubeconfig_merge.h"
#include "sdk/common/encoding/base64.h"
#include "sdk/common/platform/paths.h"

namespace {

using kubeconfig::KubeConfigText;
using kubeconfig::MergeKubeConfig;
using kubeconfig::MergeOptions;
using kubeconfig::RemoveClusterEntries;
using ::testing::HasSubstr;

// A configuration as downloaded: cluster and context are both c1, the user is plain admin, and the
// CA is named by a file beside it. The expected texts below are built on these names.
const std::string Downloaded = R"(apiVersion: v1
kind: Config
clusters:
- name: c1
  cluster:
    certificate-authority: ca-c1.pem
    server: https://127.0.0.1:30001
contexts:
- name: c1
  context:
    cluster: c1
    user: admin
current-context: c1
users:
- name: admin
  user:
    token: t
)";
// The path matters for its folder: the relative "ca-c1.pem" is looked for in /d/c1, where caOnly
// answers. No such file needs to exist on disk.
const KubeConfigText Download{Downloaded, "/d/c1/c1.yml"};
const std::string Pem = "-----BEGIN CERTIFICATE-----\nc1\n-----END CERTIFICATE-----\n";

// Takes the place of the file system for the merge. It knows one path, so a CA name resolved
// against another folder, such as that of /k/config, makes the merge fail.
Result<std::string> caOnly(const std::string& path) {
    if (path == platform::JoinPath({"/d/c1", "ca-c1.pem"})) return Pem;
    return Fail("No such file or directory");
}

// The values go by position and must follow the order MergeOptions expects. An empty contextName
// leaves the name as downloaded, c1.
MergeOptions options(std::string contextName = "", bool switchContext = true) {
    return {"id-c1", false, std::nullopt, std::move(contextName), switchContext, caOnly};
}

// The user's own file: one context of theirs, current.
const std::string Users = R"(apiVersion: v1
kind: Config
clusters:
- name: mine
  cluster:
    server: https://mine.example:6443
contexts:
- name: mine
  context:
    cluster: mine
    user: me
current-context: mine
users:
- name: me
  user:
    token: secret
)";

// The parts in absent may occur nowhere in the merged file, so they carry quotes or a colon where
// a shorter text would match too much: "certificate-authority:" does not match the key
// "certificate-authority-data:".
struct ChoiceCase {
    const char* what;
    std::string contextName;
    bool switchContext;
    std::vector<std::string> expected;  // substrings of the merged file
    std::vector<std::string> absent;
};

// The user is renamed after the context, admin becoming c1/admin or prod/admin, so that the users
// of two clusters can stand in one file. With a chosen name the cluster entry takes it too, and
// the cluster's ID is still found in its cluster-id.
TEST(MergeChoices, NameTheContextAndLeaveTheCurrentOne) {
    const std::string data = encoding::Base64Encode(Pem);
    const ChoiceCase cases[] = {
        {"as downloaded",
         "",
         true,
         {"- name: \"c1\"\n  cluster:", "- name: \"c1/admin\"", "cluster: c1\n", "user: \"c1/admin\"",
          "current-context: \"c1\"", "certificate-authority-data: \"" + data + "\""},
         {"certificate-authority:"}},
        {"--context prod",
         "prod",
         true,
         {"- name: \"prod\"\n  cluster:", "- name: \"prod/admin\"", "cluster: \"prod\"", "user: \"prod/admin\"",
          "current-context: \"prod\"", "cluster-id: \"id-c1\""},
         {"\"c1\"", "c1/admin"}},
        {"--no-switch", "", false, {"current-context: mine", "- name: \"c1\"\n  context:"}, {"current-context: \"c1\""}},
        {"--context prod --no-switch", "prod", false, {"current-context: mine", "- name: \"prod\"\n  context:"}, {"\"c1\""}},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from the user's own file again, so no case sees the entries merged by
        // the one before.
        auto merged = MergeKubeConfig({Users, "/k/config"}, Download, options(c.contextName, c.switchContext));
        ASSERT_TRUE(merged) << merged.error().message;
        // The context is reported even when it was not made the current one.
        EXPECT_EQ(merged->context, c.contextName.empty() ? "c1" : c.contextName);
        for (const std::string& part : c.expected) EXPECT_THAT(merged->text, HasSubstr(part)) << merged->text;
        for (const std::string& part : c.absent) EXPECT_THAT(merged->text, ::testing::Not(HasSubstr(part))) << merged->text;
        // The user's own entries stay.
        EXPECT_THAT(merged->text, HasSubstr("token: secret"));
    }
}

TEST(MergeChoices, NoSwitchIntoAFileWithoutCurrentContextWritesNone) {
    // The empty text has no current context to keep, and writing the new one would be the switch
    // that was declined. Looking for the bare key also rules out a line with an empty value.
    auto merged = MergeKubeConfig({"", "/k/config"}, Download, options("", false));
    ASSERT_TRUE(merged) << merged.error().message;
    EXPECT_THAT(merged->text, ::testing::Not(HasSubstr("current-context")));
}

TEST(MergeChoices, TheCAGoesIntoTheEntry) {
    const std::string withData = R"(clusters:
- name: c1
  cluster: {certificate-authority-data: ZG93bmxvYWRlZA==, certificate-authority: missing.pem, server: "https://127.0.0.1:1"}
contexts: [{name: c1, context: {cluster: c1, user: admin}}]
users: [{name: admin, user: {token: t}}]
)";
    // Carried already: kept, and the name (kubectl refuses both) dropped.
    auto kept = MergeKubeConfig({"", "/k/config"}, {withData, "/d/c1/c1.yml"}, options());
    // The merge succeeds although caOnly has no missing.pem: data already in the entry makes the
    // file unnecessary.
    ASSERT_TRUE(kept) << kept.error().message;
    EXPECT_THAT(kept->text, HasSubstr("certificate-authority-data: ZG93bmxvYWRlZA=="));
    EXPECT_THAT(kept->text, ::testing::Not(HasSubstr("missing.pem")));

    // Named but not held: refused, naming the file.
    std::string missing = Downloaded;
    // 9 is the length of "ca-c1.pem". caOnly does not know the new name, so reading it fails.
    missing.replace(missing.find("ca-c1.pem"), 9, "ca-gone.pem");
    auto refused = MergeKubeConfig({Users, "/k/config"}, {missing, "/d/c1/c1.yml"}, options());
    ASSERT_FALSE(refused);
    EXPECT_THAT(refused.error().message, HasSubstr(platform::JoinPath({"/d/c1", "ca-gone.pem"})));
    EXPECT_THAT(refused.error().message, HasSubstr("nothing was changed"));
}

// A file holding the user's entries, cluster c1's (merged as "prod") and
// cluster c2's, and a foreign entry named like one of c1's.
std::string mergedTwice(const std::string& current) {
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value;
    // after a failure the steps below go on with an empty text.
    auto first = MergeKubeConfig({Users, "/k/config"}, Download, options("prod"));
    EXPECT_TRUE(first) << first.error().message;
    MergeOptions second = options();
    // The same download under a second ID keeps its own names. In the result "c1" and "c1/admin"
    // therefore belong to id-c2, while the entries of id-c1 are called "prod" and "prod/admin".
    second.clusterID = "id-c2";
    // Switching here would make c1 current, and the line replaced below would not be found.
    second.switchContext = false;
    auto both = MergeKubeConfig({first ? first->text : "", "/k/config"}, Download, second);
    EXPECT_TRUE(both) << both.error().message;
    std::string text = both ? both->text : "";
    const std::string currentLine = "current-context: \"prod\"";
    // The new value is written without quotes, so a test that finds "current-context: prod" knows
    // the line was left alone.
    if (const auto at = text.find(currentLine); at != std::string::npos) {
        text.replace(at, currentLine.size(), "current-context: " + current);
    }
    return text;
}

// A merged cluster counts as 3 removed entries: its cluster, its context and its user. cleared is
// the current context that went with them, or empty when the current one stays.
struct RemovalCase {
    const char* what;
    std::string clusterID;
    std::string current;
    std::size_t removed;
    std::string cleared;
    std::vector<std::string> gone;
    std::vector<std::string> kept;
};

// Removal goes by cluster ID, not by name: id-c1 takes the "prod" entries and leaves those named
// c1. If prod was current, the value becomes "" instead of pointing at a context that is gone;
// with mine current, the line stays.
TEST(RemoveClusterEntries, OnlyTheEntriesOfThatClusterGo) {
    const RemovalCase cases[] = {
        {"our entries, current", "id-c1", "prod", 3, "prod", {"name: \"prod\"", "prod/admin"},
         {"name: \"c1\"", "c1/admin", "name: mine", "name: me", "current-context: \"\""}},
        {"our entries, another current", "id-c1", "mine", 3, "", {"prod/admin"}, {"current-context: mine", "c1/admin"}},
        {"another cluster's entries", "id-c2", "prod", 3, "", {"c1/admin"}, {"prod/admin", "current-context: prod"}},
        {"a cluster never merged", "id-c3", "prod", 0, "", {}, {"prod/admin", "c1/admin", "name: mine"}},
    };
    for (const RemovalCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = mergedTwice(c.current);
        auto pruned = RemoveClusterEntries({before, "/k/config"}, c.clusterID);
        ASSERT_TRUE(pruned) << pruned.error().message;
        EXPECT_EQ(pruned->removed, c.removed);
        EXPECT_EQ(pruned->clearedCurrentContext, c.cleared);
        for (const std::string& part : c.gone) EXPECT_THAT(pruned->text, ::testing::Not(HasSubstr(part))) << pruned->text;
        for (const std::string& part : c.kept) EXPECT_THAT(pruned->text, HasSubstr(part)) << pruned->text;
        if (c.removed == 0) {
            // With nothing to remove the text must come back byte for byte, not written anew in
            // another layout.
            EXPECT_EQ(pruned->text, before);
        }
    }
}

// The three clusters share the name c1, and one goes: the entry whose pelorin-service extension
// holds id-c1. That extension stands second in its list, so looking at the first alone would miss
// it.
TEST(RemoveClusterEntries, AForeignEntryOfTheSameNameStays) {
    // Named like the merged entries, but without the mark or with another ID.
    const std::string file = R"(clusters:
- name: c1
  cluster: {server: "https://mine"}
- name: c1
  cluster: {server: "https://theirs", extensions: [{name: pelorin-service, extension: {cluster-id: id-c2}}]}
- name: c1
  cluster: {server: "https://ours", extensions: [{name: other-tool, extension: {cluster-id: id-c1}}, {name: pelorin-service, extension: {cluster-id: id-c1}}]}
contexts:
- name: c1
  context: {cluster: c1, user: me}
current-context: c1
users: [{name: me, user: {token: t}}]
)";
    auto pruned = RemoveClusterEntries({file, "/k/config"}, "id-c1");
    ASSERT_TRUE(pruned) << pruned.error().message;
    EXPECT_EQ(pruned->removed, 1u);
    // The context c1 has no mark and stays, so it remains current although a cluster of that name
    // was removed.
    EXPECT_EQ(pruned->clearedCurrentContext, "");
    EXPECT_THAT(pruned->text, HasSubstr("https://mine"));
    EXPECT_THAT(pruned->text, HasSubstr("https://theirs"));
    EXPECT_THAT(pruned->text, ::testing::Not(HasSubstr("https://ours")));
    EXPECT_THAT(pruned->text, HasSubstr("current-context: c1"));
}

// Gives each test a real folder of its own, since lock files and missing files have to be tried on
// disk.
class RemoveFromKubeConfigFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("kube-removal-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was cut short may have left a folder of this name, and its files would change
        // the outcome.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string file(const char* name) const { return platform::FromPath(dir_ / name); }
    static void write(const std::string& path, const std::string& text) {
        // Binary mode keeps line ends as they are, so contents can be compared exactly. The
        // unnamed stream closes at the end of the statement, before anything reads the file.
        std::ofstream(platform::ToPath(path), std::ios::binary) << text;
    }
    static std::string contents(const std::string& path) {
        std::ifstream in(platform::ToPath(path), std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }
    std::filesystem::path dir_;
};

TEST_F(RemoveFromKubeConfigFile, AFileItCannotReadOrLockIsLeftAsItWas) {
    const std::string merged = mergedTwice("prod");
    struct Case {
        const char* what;
        std::string path;
        std::string text;  // empty: a folder stands at the path
        bool locked;
    };
    const Case cases[] = {
        {"not YAML", file("broken"), "clusters: [\n", false},
        {"locked by another program", file("locked"), merged, true},
        {"a folder", file("folder"), "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.text.empty()) {
            std::filesystem::create_directories(platform::ToPath(c.path));
        } else {
            write(c.path, c.text);
        }
        // An empty file beside the configuration is enough to count as a lock. Nothing releases it
        // here, so the call has to give up.
        if (c.locked) write(c.path + ".lock", "");
        auto removal = kubeconfig::RemoveFromKubeConfig(c.path, "id-c1", std::chrono::milliseconds(50));
        ASSERT_FALSE(removal);
        EXPECT_THAT(removal.error().message, ::testing::Not(::testing::IsEmpty()));
        // The folder case has no text to compare; for the others a failed removal must leave the
        // file unchanged.
        if (!c.text.empty()) {
            EXPECT_EQ(contents(c.path), c.text);
        }
    }
}

TEST_F(RemoveFromKubeConfigFile, RemovesAndLeavesAMissingFileMissing) {
    const std::string path = file("config");
    auto none = kubeconfig::RemoveFromKubeConfig(path, "id-c1", std::chrono::milliseconds(50));
    ASSERT_TRUE(none) << none.error().message;
    // A missing file is a success with nothing removed, and the call must not create it.
    EXPECT_EQ(none->removed, 0u);
    EXPECT_FALSE(std::filesystem::exists(platform::ToPath(path)));

    write(path, mergedTwice("prod"));
    auto removal = kubeconfig::RemoveFromKubeConfig(path, "id-c1", std::chrono::milliseconds(50));
    ASSERT_TRUE(removal) << removal.error().message;
    EXPECT_EQ(removal->removed, 3u);
    EXPECT_EQ(removal->clearedCurrentContext, "prod");
    // The user's own entries hold no "prod", so this one search covers the cluster, the context,
    // the user and the current context.
    EXPECT_THAT(contents(path), ::testing::Not(HasSubstr("prod")));
    // A lock left behind would make the next call fail like the locked case above.
    EXPECT_FALSE(std::filesystem::exists(platform::ToPath(path + ".lock")));
}

}  // namespace
