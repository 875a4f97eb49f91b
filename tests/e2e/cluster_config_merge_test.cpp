// cluster-config --merge checked the way a user would: with kubectl reading
// the kubeconfig file the command changed.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "plugin_home.h"
#include "sdk/common/json/reader.h"
#include "support/e2e.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RunResult;
using ::testing::HasSubstr;

std::string findKubectl() {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const fs::path candidate = fs::path(dir) / "kubectl";
        if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return "";
}

unsigned modeOf(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Another user's kubeconfig: entries of its own, settings and a key kubectl
// does not know, all of which must survive a merge.
const std::string othersConfig = R"(apiVersion: v1
kind: Config
clusters:
- name: prod
  cluster:
    server: https://127.0.0.1:6443
    certificate-authority-data: Y2VydGlmaWNhdGU=
contexts:
- name: prod
  context:
    cluster: prod
    user: prod-admin
    namespace: "007"
current-context: prod
preferences:
  colors: true
users:
- name: prod-admin
  user:
    token: "12345"
x-company-note: keep me
)";

class ClusterConfigMerge : public ::testing::Test {
protected:
    testsupport::HalvoSim sim;
    e2e::PluginHome home{sim};
    testsupport::TempDir user{"kube-user"};
    const std::string kubectl = findKubectl();

    void SetUp() override {
        if (kubectl.empty()) GTEST_SKIP() << "kubectl is not installed (Debian package kubernetes-client)";
        for (const char* name : {"c1", "c2"}) {
            testsupport::HttpAnswer created = sim.Authorized(
                "POST", "/v1/clusters",
                std::string(R"({"name": ")") + name + R"(", "machineType": "free", "workerNum": 1, "billing": "hourly"})");
            ASSERT_EQ(created.Status, 201) << created.Body;
        }
    }

    fs::path defaultConfig() const { return user.Path() / ".kube" / "config"; }
    fs::path clusterFolder(const std::string& cluster) const {
        return home.nubira() / "plugins" / "pelorin-service" / "clusters" / cluster;
    }

    // Runs cluster-config --merge as the user whose home is `user`.
    RunResult merge(const std::string& cluster, const std::string& kubeconfig = "") const {
        testsupport::Headers env = {{"HOME", user.String()}};
        if (!kubeconfig.empty()) env.emplace_back("KUBECONFIG", kubeconfig);
        return home.Run({"cluster-config", cluster, "--merge"}, "", env);
    }

    // kubectl's answer, as the same user, from another working directory
    // (so that no relative path resolves by chance); the test fails when
    // kubectl does.
    std::string kube(const std::vector<std::string>& args, const std::string& kubeconfig = "") const {
        testsupport::RunOptions options;
        options.Env = {{"HOME", user.String()}};
        if (!kubeconfig.empty()) options.Env.emplace_back("KUBECONFIG", kubeconfig);
        options.WorkingDirectory = fs::temp_directory_path();
        options.Timeout = std::chrono::seconds(30);
        const RunResult run = testsupport::Run(kubectl, args, options);
        std::string command = "kubectl";
        for (const std::string& arg : args) command += " " + arg;
        EXPECT_EQ(run.Status, 0) << command << "\n" << run.Out << run.Err;
        return run.Out;
    }

    // The whole configuration as kubectl reads it, parsed (kubectl lists
    // entries in name order).
    json::Value view(const std::string& kubeconfig = "") const {
        auto parsed = json::parse(kube({"config", "view", "--raw", "-o", "json"}, kubeconfig));
        EXPECT_TRUE(parsed) << "kubectl's JSON";
        return parsed ? *parsed : json::Value();
    }

    static json::Value entry(const json::Value& config, const std::string& list, const std::string& name) {
        for (const json::Value& item : config.asObject().at(list).asArray()) {
            if (item.asObject().at("name").asString() == name) return item;
        }
        return {};
    }
    static std::vector<std::string> names(const json::Value& config, const std::string& list) {
        std::vector<std::string> found;
        const auto& object = config.asObject();
        if (auto it = object.find(list); it != object.end() && it->second.isArray()) {
            for (const json::Value& item : it->second.asArray()) found.push_back(item.asObject().at("name").asString());
        }
        return found;
    }
};

TEST_F(ClusterConfigMerge, CreatesTheMissingDefaultFileAndKubectlUsesIt) {
    const RunResult run = merge("c1");
    ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
    EXPECT_EQ(run.Out, "Downloading cluster config for c1\nOK\nThe configuration for c1 was merged into " +
                           defaultConfig().string() + ".\nThe current context is now c1.\n");
    EXPECT_EQ(modeOf(defaultConfig().parent_path()), 0700u);
    EXPECT_EQ(modeOf(defaultConfig()), 0600u);
    EXPECT_FALSE(fs::exists(defaultConfig().string() + ".lock"));

    EXPECT_EQ(kube({"config", "current-context"}), "c1\n");
    EXPECT_EQ(kube({"config", "get-contexts", "-o", "name"}), "c1\n");
    // The CA file named by an absolute path into the plug-in's own folder,
    // which kubectl can read from anywhere.
    const json::Value config = view();
    const std::string ca =
        entry(config, "clusters", "c1").asObject().at("cluster").asObject().at("certificate-authority").asString();
    EXPECT_TRUE(fs::path(ca).is_absolute()) << ca;
    EXPECT_EQ(fs::path(ca).parent_path(), clusterFolder("c1")) << ca;
    const std::string flat = kube({"config", "view", "--minify", "--flatten"});
    EXPECT_THAT(flat, HasSubstr("certificate-authority-data: "));
    EXPECT_THAT(flat, HasSubstr("current-context: c1\n"));
}

TEST_F(ClusterConfigMerge, KeepsEveryOtherEntryAndSetting) {
    e2e::writeFile(defaultConfig(), othersConfig);
    ::chmod(defaultConfig().c_str(), 0640);
    const json::Value before = view();

    const RunResult run = merge("c1");
    ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
    const json::Value after = view();
    for (const auto& [list, name] : {std::pair{"clusters", "prod"}, {"contexts", "prod"}, {"users", "prod-admin"}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(entry(after, list, name), entry(before, list, name));
    }
    EXPECT_EQ(after.asObject().at("preferences"), before.asObject().at("preferences"));
    EXPECT_EQ(names(after, "clusters"), (std::vector<std::string>{"c1", "prod"}));
    EXPECT_EQ(names(after, "contexts"), (std::vector<std::string>{"c1", "prod"}));
    EXPECT_EQ(kube({"config", "current-context"}), "c1\n");
    EXPECT_THAT(e2e::readFile(defaultConfig()), HasSubstr("x-company-note: keep me\n"));
    EXPECT_EQ(modeOf(defaultConfig()), 0640u) << "an existing file keeps its permissions";
    // The other context still works as before.
    EXPECT_THAT(kube({"config", "view", "--minify", "--flatten", "--context", "prod"}),
                HasSubstr("server: https://127.0.0.1:6443\n"));
}

TEST_F(ClusterConfigMerge, MergingAgainAddsNoDuplicates) {
    e2e::writeFile(defaultConfig(), othersConfig);
    for (const char* cluster : {"c1", "c2", "c1", "c1"}) {
        SCOPED_TRACE(cluster);
        const RunResult run = merge(cluster);
        ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
        EXPECT_EQ(kube({"config", "current-context"}), std::string(cluster) + "\n");
    }
    const json::Value config = view();
    EXPECT_EQ(names(config, "clusters"), (std::vector<std::string>{"c1", "c2", "prod"}));
    EXPECT_EQ(names(config, "contexts"), (std::vector<std::string>{"c1", "c2", "prod"}));
    // Both clusters are reached as the same user of the service.
    const std::string userOfC1 =
        entry(config, "contexts", "c1").asObject().at("context").asObject().at("user").asString();
    EXPECT_EQ(names(config, "users"), (std::vector<std::string>{userOfC1, "prod-admin"}));
    EXPECT_EQ(kube({"config", "get-contexts", "-o", "name"}), "c1\nc2\nprod\n");
}

TEST_F(ClusterConfigMerge, OnlyTheFirstFileOfKubeconfigChanges) {
    testsupport::TempDir files{"kubeconfigs"};
    const fs::path first = files.Path() / "new" / "first", second = files.Path() / "second";
    e2e::writeFile(second, othersConfig);
    const std::string list = first.string() + ":" + second.string();

    const RunResult run = merge("c1", list);
    ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
    EXPECT_THAT(run.Out, HasSubstr("merged into " + first.string() + ".\n"));
    EXPECT_EQ(e2e::readFile(second), othersConfig);
    EXPECT_FALSE(fs::exists(defaultConfig()));
    EXPECT_EQ(kube({"config", "current-context"}, list), "c1\n");
    EXPECT_EQ(kube({"config", "get-contexts", "-o", "name"}, list), "c1\nprod\n");
}

// Nothing is changed when the target cannot be used, and the message says
// which file is the trouble.
TEST_F(ClusterConfigMerge, LeavesAnUnusableOrLockedTargetAlone) {
    struct Case {
        const char* name;
        std::string content;
        bool locked;
        std::string want;
    };
    const std::string target = defaultConfig().string();
    const Case cases[] = {
        {"not YAML", "clusters: [\n", false, "The kubeconfig file " + target + " is not valid: while parsing a flow node, did not find expected node content at line 2, column 1"},
        {"not a mapping", "- a\n- b\n", false,
         "The kubeconfig file " + target + " is not valid: its top level is not a mapping"},
        {"clusters not a list", "apiVersion: v1\nclusters: 5\n", false,
         "The kubeconfig file " + target + " is not valid: \"clusters\" is not a list"},
        {"locked by another program", othersConfig, true, "The lock file " + target + ".lock exists"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::writeFile(defaultConfig(), c.content);
        if (c.locked) e2e::writeFile(target + ".lock", "");
        const RunResult run = merge("c1");
        EXPECT_EQ(run.Status, 1);
        EXPECT_THAT(run.Out, HasSubstr("FAILED\n" + c.want)) << run.Out;
        EXPECT_THAT(run.Out, ::testing::Not(HasSubstr("\nOK\n")));
        EXPECT_EQ(e2e::readFile(defaultConfig()), c.content);
        EXPECT_EQ(fs::exists(target + ".lock"), c.locked) << "a lock of its own is removed, another's kept";
        fs::remove(target + ".lock");
        std::vector<std::string> folder;
        for (const auto& file : fs::directory_iterator(defaultConfig().parent_path())) folder.push_back(file.path());
        EXPECT_EQ(folder, std::vector<std::string>{target}) << "no temporary file is left";
    }
}

TEST_F(ClusterConfigMerge, NamesATargetThatCannotBeRead) {
    fs::create_directories(defaultConfig() / "inside");
    const RunResult run = merge("c1");
    EXPECT_EQ(run.Status, 1);
    EXPECT_THAT(run.Out, HasSubstr("FAILED\nUnable to read the kubeconfig file " + defaultConfig().string() + ": "));
    EXPECT_TRUE(fs::is_directory(defaultConfig() / "inside"));
    EXPECT_FALSE(fs::exists(defaultConfig().string() + ".lock"));
}

TEST_F(ClusterConfigMerge, WaitsForALockThatIsReleasedSoon) {
    e2e::writeFile(defaultConfig(), othersConfig);
    const std::string lock = defaultConfig().string() + ".lock";
    e2e::writeFile(lock, "");
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        fs::remove(lock);
    });
    const RunResult run = merge("c1");
    release.join();
    ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
    EXPECT_EQ(kube({"config", "current-context"}), "c1\n");
}

TEST_F(ClusterConfigMerge, WithoutTheSwitchNoKubeconfigIsTouched) {
    e2e::writeFile(defaultConfig(), othersConfig);
    const RunResult run = home.Run({"cluster-config", "c1"}, "", {{"HOME", user.String()}});
    ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
    EXPECT_THAT(run.Out, HasSubstr("\nexport KUBECONFIG="));
    EXPECT_EQ(e2e::readFile(defaultConfig()), othersConfig);
}

}  // namespace
