// kubectl through a cluster's whole life: created and merged in one step,
// its kubeconfig entry usable without the plug-in's files, and gone again
// with the cluster, while another cluster's and the user's own entries stay
// as they were.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "plugin_home.h"
#include "support/e2e.h"

namespace {

namespace fs = std::filesystem;
using testsupport::HalvoSim;
using testsupport::Host;
using testsupport::RunResult;
using ::testing::HasSubstr;
using ::testing::Not;

// Searches PATH in order and returns the full path of the first kubectl that may be executed. An
// empty result makes SetUp skip the tests.
std::string findKubectl() {
    std::stringstream dirs(std::getenv("PATH") ? std::getenv("PATH") : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const fs::path candidate = fs::path(dir) / "kubectl";
        if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return "";
}

// The user's own entries, as kubectl's "config set-..." commands write them.
constexpr const char* UsersOwn = R"(apiVersion: v1
clusters:
- cluster:
    server: https://127.0.0.1:1
  name: mine
contexts:
- context:
    cluster: mine
    user: me
  name: mine
current-context: mine
kind: Config
users:
- name: me
  user:
    token: secret
)";

class KubectlLifecycle : public ::testing::Test {
protected:
    // New clusters take a second to become ready, which gives --wait something to wait for without
    // slowing the test much.
    HalvoSim sim_{{"--kube-api", "--provision-seconds", "1"}};
    Host host_{sim_};
    testsupport::TempDir files_{"kubectl-lifecycle"};
    const std::string kubectl_ = findKubectl();

    void SetUp() override {
        if (kubectl_.empty()) GTEST_SKIP() << "kubectl is not installed (Debian package kubernetes-client)";
        host_.Login();
        host_.InstallPlugin();
    }

    testsupport::Headers env(const fs::path& kubeconfig) const {
        // Puts the nb under test ahead of any other, because the merged entries make kubectl run
        // it to sign in.
        const std::string path = fs::path(NB_BINARY).parent_path().string() + ":" + std::getenv("PATH");
        return host_.Env({{"KUBECONFIG", kubeconfig.string()}, {"PATH", path}});
    }

    // Each call names its kubeconfig, so the tests work on files in files_ and not on the one of
    // the person running them.
    RunResult pel(const fs::path& kubeconfig, const std::vector<std::string>& args) const {
        return host_.Pel(args, "", {{"KUBECONFIG", kubeconfig.string()}});
    }

    RunResult kube(const fs::path& kubeconfig, const std::vector<std::string>& args) const {
        std::vector<std::string> line = {"--request-timeout=20s"};
        line.insert(line.end(), args.begin(), args.end());
        return testsupport::Run(kubectl_, line, {.Env = env(kubeconfig), .Timeout = std::chrono::seconds(60)});
    }

    // Holds one folder for each cluster whose configuration was downloaded, named after the
    // cluster.
    fs::path clustersFolder() const { return host_.Home() / ".nubira" / "plugins" / "pelorin-service" / "clusters"; }
};

TEST_F(KubectlLifecycle, FromCreateToDelete) {
    const fs::path kubeconfig = files_.Path() / "config";
    e2e::WriteFile(kubeconfig, UsersOwn);
    // A second cluster, merged first: its entries and the user's are what
    // the deletion of the first must leave alone.
    ASSERT_EQ(pel(kubeconfig, {"cluster-create", "--name", "other", "--wait", "--merge", "--no-switch"}).Status, 0);
    // Taken after the second cluster was merged, so it holds everything that must survive the
    // deletion of prod. --no-switch has left the user's own context as the current one, which the
    // replacement near the end depends on.
    const std::string before = e2e::ReadFile(kubeconfig);
    ASSERT_THAT(before, HasSubstr("current-context: mine\n"));

    const RunResult created =
        pel(kubeconfig, {"cluster-create", "--name", "prod", "--workers", "1", "--wait", "--merge", "--json"});
    ASSERT_EQ(created.Status, 0) << created.Out << created.Err;
    // With --json, standard output must be readable by a JSON parser from its first character, so
    // the messages about the merge belong on standard error.
    EXPECT_EQ(created.Out.front(), '{') << created.Out;
    EXPECT_THAT(created.Out, Not(HasSubstr("merged"))) << "the record alone on standard output";
    EXPECT_THAT(created.Err, HasSubstr("The current context is now prod."));
    const std::string merged = e2e::ReadFile(kubeconfig);
    // The certificate itself is in the file, not a path to it. The second check does not trip over
    // the first key, because there "-data" stands between the name and the colon.
    EXPECT_THAT(merged, HasSubstr("certificate-authority-data: "));
    EXPECT_THAT(merged, Not(HasSubstr("certificate-authority: ")));

    const RunResult listed = kube(kubeconfig, {"get", "namespaces", "-o", "name"});
    EXPECT_EQ(listed.Status, 0) << listed.Out << listed.Err;
    EXPECT_THAT(listed.Out, HasSubstr("namespace/default\n"));

    // Copied elsewhere, with the plug-in's downloaded files gone.
    const fs::path elsewhere = files_.Path() / "elsewhere";
    fs::create_directories(elsewhere);
    fs::copy_file(kubeconfig, elsewhere / "config");
    // Moved away rather than deleted, so that an entry still pointing into this folder would fail
    // now while the later deletion finds its files again.
    fs::rename(clustersFolder(), files_.Path() / "clusters-away");
    const RunResult copied = kube(elsewhere / "config", {"get", "namespaces", "-o", "name"});
    EXPECT_EQ(copied.Status, 0) << copied.Out << copied.Err;
    EXPECT_THAT(copied.Out, HasSubstr("namespace/default\n"));
    fs::rename(files_.Path() / "clusters-away", clustersFolder());
    // Makes sure that prod's folder is back. Otherwise the check that cluster-rm removed it would
    // pass without proving anything.
    ASSERT_TRUE(fs::exists(clustersFolder() / "prod"));

    const RunResult removed = pel(kubeconfig, {"cluster-rm", "prod", "-f", "--wait"});
    ASSERT_EQ(removed.Status, 0) << removed.Out << removed.Err;
    EXPECT_THAT(removed.Out, HasSubstr("kubectl has no current context now."));
    std::string expected = before;
    // 22 is the length of the replaced line: 17 for "current-context: ", 4 for "mine" and 1 for
    // the line break. The find can't miss, as the text was asserted above. The user's earlier
    // context is not restored: prod was current, so its removal leaves none.
    expected.replace(expected.find("current-context: mine\n"), 22, "current-context: \"\"\n");
    // Compares the whole file, so even a changed order or indentation of the entries that stay
    // would fail.
    EXPECT_EQ(e2e::ReadFile(kubeconfig), expected);
    EXPECT_FALSE(fs::exists(clustersFolder() / "prod"));
    EXPECT_TRUE(fs::exists(clustersFolder() / "other"));
    // The exit status is not checked, since kubectl reports an unset context as an error. What
    // counts is that prod is no longer named.
    const RunResult current = kube(kubeconfig, {"config", "current-context"});
    EXPECT_THAT(current.Out, Not(HasSubstr("prod")));
}

TEST_F(KubectlLifecycle, AnUnreadableKubeconfigIsLeftWithAWarning) {
    const fs::path kubeconfig = files_.Path() / "broken";
    ASSERT_EQ(sim_.Authorized("POST", "/v1/clusters",
                              R"({"name": "c1", "machineType": "free", "workerNum": 1, "billing": "hourly"})")
                  .Status,
              201);
    // The bracket is never closed, so this is not valid YAML.
    e2e::WriteFile(kubeconfig, "clusters: [\n");
    const RunResult removed = pel(kubeconfig, {"cluster-rm", "c1", "-f"});
    // The cluster itself was deleted, so the command succeeds, and the trouble with the kubeconfig
    // is just a warning.
    EXPECT_EQ(removed.Status, 0) << removed.Out << removed.Err;
    EXPECT_THAT(removed.Err, HasSubstr("WARNING: the cluster's entries were left in your kubeconfig file"));
    // A file that can't be parsed must not be rewritten, or the user would lose whatever was in
    // it.
    EXPECT_EQ(e2e::ReadFile(kubeconfig), "clusters: [\n");
}

TEST_F(KubectlLifecycle, MergeNeedsWait) {
    const RunResult refused = pel(files_.Path() / "config", {"cluster-create", "--name", "x", "--merge"});
    EXPECT_EQ(refused.Status, 1);
    // Both streams are joined because the test does not care which of them carries the message.
    EXPECT_THAT(refused.Out + refused.Err, HasSubstr("--merge is used only with --wait"));
    // The refusal has to come before anything is written, so not even an empty kubeconfig may
    // appear.
    EXPECT_FALSE(fs::exists(files_.Path() / "config"));
}

}  // namespace
