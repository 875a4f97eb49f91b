// cluster-config --merge checked the way a user would: with kubectl reading
// the kubeconfig file the command changed.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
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
const std::string OthersConfig = R"(apiVersion: v1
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
    testsupport::HalvoSim sim_;
    e2e::PluginHome home_{sim_};
    testsupport::TempDir user_{"kube-user"};
    const std::string kubectl_ = findKubectl();

    void SetUp() override {
        if (kubectl_.empty()) GTEST_SKIP() << "kubectl is not installed (Debian package kubernetes-client)";
        for (const char* name : {"c1", "c2"}) {
            testsupport::HttpAnswer created = sim_.Authorized(
                "POST", "/v1/clusters",
                std::string(R"({"name": ")") + name + R"(", "machineType": "free", "workerNum": 1, "billing": "hourly"})");
            ASSERT_EQ(created.Status, 201) << created.Body;
        }
    }

    fs::path defaultConfig() const { return user_.Path() / ".kube" / "config"; }
    fs::path clusterFolder(const std::string& cluster) const {
        return home_.Nubira() / "plugins" / "pelorin-service" / "clusters" / cluster;
    }

    // Runs cluster-config --merge as the user whose home is `user`.
    RunResult merge(const std::string& cluster, const std::string& kubeconfig = "",
                    const std::vector<std::string>& more = {}) const {
        testsupport::Headers env = {{"HOME", user_.String()}};
        if (!kubeconfig.empty()) env.emplace_back("KUBECONFIG", kubeconfig);
        std::vector<std::string> args = {"cluster-config", cluster, "--merge"};
        args.insert(args.end(), more.begin(), more.end());
        return home_.Run(args, "", env);
    }

    // kubectl's answer, as the same user, from another working directory
    // (so that no relative path resolves by chance); the test fails when
    // kubectl does.
    std::string kube(const std::vector<std::string>& args, const std::string& kubeconfig = "") const {
        testsupport::RunOptions options;
        options.Env = {{"HOME", user_.String()}};
        if (!kubeconfig.empty()) options.Env.emplace_back("KUBECONFIG", kubeconfig);
        options.WorkingDirectory = fs::temp_directory_path();
        options.Timeout = std::chrono::seconds(30);
        const RunResult run = testsupport::Run(kubectl_, args, options);
        std::string command = "kubectl";
        for (const std::string& arg : args) command += " " + arg;
        EXPECT_EQ(run.Status, 0) << command << "\n" << run.Out << run.Err;
        return run.Out;
    }

    // The whole configuration as kubectl reads it, parsed (kubectl lists
    // entries in name order).
    json::Value view(const std::string& kubeconfig = "") const {
        auto parsed = json::Parse(kube({"config", "view", "--raw", "-o", "json"}, kubeconfig));
        EXPECT_TRUE(parsed) << "kubectl's JSON";
        return parsed ? *parsed : json::Value();
    }

    static json::Value entry(const json::Value& config, const std::string& list, const std::string& name) {
        for (const json::Value& item : config.AsObject().at(list).AsArray()) {
            if (item.AsObject().at("name").AsString() == name) return item;
        }
        return {};
    }
    // The token in the configuration last downloaded for a cluster.
    std::string downloadedToken(const std::string& cluster) const {
        for (const auto& file : fs::directory_iterator(clusterFolder(cluster))) {
            if (file.path().extension() != ".yml") continue;
            const std::string text = e2e::ReadFile(file.path());
            const std::size_t at = text.find("token: ");
            if (at != std::string::npos) return text.substr(at + 7, text.find('\n', at) - at - 7);
        }
        return "";
    }
    static std::vector<std::string> names(const json::Value& config, const std::string& list) {
        std::vector<std::string> found;
        const auto& object = config.AsObject();
        if (auto it = object.find(list); it != object.end() && it->second.IsArray()) {
            for (const json::Value& item : it->second.AsArray()) found.push_back(item.AsObject().at("name").AsString());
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
    // The CA travels in the entry, not as a path into the plug-in's folder.
    const json::Value config = view();
    const json::Value clusterEntry = entry(config, "clusters", "c1");
    const auto& cluster = clusterEntry.AsObject().at("cluster").AsObject();
    EXPECT_FALSE(cluster.contains("certificate-authority"));
    EXPECT_TRUE(cluster.contains("certificate-authority-data"));
    const std::string flat = kube({"config", "view", "--minify", "--flatten"});
    EXPECT_THAT(flat, HasSubstr("certificate-authority-data: "));
    EXPECT_THAT(flat, HasSubstr("current-context: c1\n"));

    // The user runs cluster-token for its credentials instead of holding a
    // token that expires.
    const std::string user = entry(config, "contexts", "c1").AsObject().at("context").AsObject().at("user").AsString();
    EXPECT_EQ(user, "c1/demo@example.com");
    const json::Value userEntry = entry(config, "users", user);
    const json::Value& exec = userEntry.AsObject().at("user").AsObject().at("exec");
    EXPECT_EQ(exec.AsObject().at("command").AsString(), "nb");
    EXPECT_EQ(exec.AsObject().at("apiVersion").AsString(), "client.authentication.k8s.io/v1");
    EXPECT_EQ(exec.AsObject().at("interactiveMode").AsString(), "Never");
    std::vector<std::string> args;
    for (const json::Value& arg : exec.AsObject().at("args").AsArray()) args.push_back(arg.AsString());
    EXPECT_EQ(args, (std::vector<std::string>{"pel", "cluster-token", "--", "c1"}));
    EXPECT_FALSE(userEntry.AsObject().at("user").AsObject().contains("token"));
}

// --auth chooses: a token for a machine without the host tool, or the exec
// entry also in the file downloaded without --merge; anything else is refused.
TEST_F(ClusterConfigMerge, AuthChoosesBetweenATokenAndTheCommand) {
    const RunResult withToken = merge("c1", "", {"--auth", "token"});
    ASSERT_EQ(withToken.Status, 0) << withToken.Out << withToken.Err;
    const json::Value merged = view();
    EXPECT_EQ(entry(merged, "users", "c1/demo@example.com").AsObject().at("user").AsObject().at("token").AsString(),
              downloadedToken("c1"));

    testsupport::Headers env = {{"HOME", user_.String()}};
    const RunResult downloaded = home_.Run({"cluster-config", "c2", "--auth", "exec"}, "", env);
    ASSERT_EQ(downloaded.Status, 0) << downloaded.Out << downloaded.Err;
    std::string file;
    for (const auto& found : fs::directory_iterator(clusterFolder("c2"))) {
        if (found.path().extension() == ".yml") file = found.path().string();
    }
    const json::Value config = view(file);
    const json::Value& user = config.AsObject().at("users").AsArray().at(0).AsObject().at("user");
    EXPECT_FALSE(user.AsObject().contains("token"));
    EXPECT_EQ(user.AsObject().at("exec").AsObject().at("args").AsArray().at(3).AsString(), "c2");
    EXPECT_EQ(modeOf(file), 0600u);

    const RunResult wrong = home_.Run({"cluster-config", "c2", "--auth", "password"}, "", env);
    EXPECT_EQ(wrong.Status, 1);
    EXPECT_THAT(wrong.Out, HasSubstr("FAILED\nInvalid value \"password\" for --auth: use exec or token\n"));
}

TEST_F(ClusterConfigMerge, KeepsEveryOtherEntryAndSetting) {
    e2e::WriteFile(defaultConfig(), OthersConfig);
    ::chmod(defaultConfig().c_str(), 0640);
    const json::Value before = view();

    const RunResult run = merge("c1");
    ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
    const json::Value after = view();
    for (const auto& [list, name] : {std::pair{"clusters", "prod"}, {"contexts", "prod"}, {"users", "prod-admin"}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(entry(after, list, name), entry(before, list, name));
    }
    EXPECT_EQ(after.AsObject().at("preferences"), before.AsObject().at("preferences"));
    EXPECT_EQ(names(after, "clusters"), (std::vector<std::string>{"c1", "prod"}));
    EXPECT_EQ(names(after, "contexts"), (std::vector<std::string>{"c1", "prod"}));
    EXPECT_EQ(kube({"config", "current-context"}), "c1\n");
    EXPECT_THAT(e2e::ReadFile(defaultConfig()), HasSubstr("x-company-note: keep me\n"));
    EXPECT_EQ(modeOf(defaultConfig()), 0640u) << "an existing file keeps its permissions";
    // The other context still works as before.
    EXPECT_THAT(kube({"config", "view", "--minify", "--flatten", "--context", "prod"}),
                HasSubstr("server: https://127.0.0.1:6443\n"));
}

TEST_F(ClusterConfigMerge, MergingAgainAddsNoDuplicates) {
    e2e::WriteFile(defaultConfig(), OthersConfig);
    std::map<std::string, std::string> tokens;
    for (const char* cluster : {"c1", "c2", "c1", "c1"}) {
        SCOPED_TRACE(cluster);
        const RunResult run = merge(cluster, "", {"--auth", "token"});
        ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
        EXPECT_EQ(kube({"config", "current-context"}), std::string(cluster) + "\n");
        tokens[cluster] = downloadedToken(cluster);
    }
    const json::Value config = view();
    EXPECT_EQ(names(config, "clusters"), (std::vector<std::string>{"c1", "c2", "prod"}));
    EXPECT_EQ(names(config, "contexts"), (std::vector<std::string>{"c1", "c2", "prod"}));
    // The service names both clusters' users after the login: each context
    // keeps its own user, with the token downloaded for its cluster.
    EXPECT_EQ(names(config, "users"),
              (std::vector<std::string>{"c1/demo@example.com", "c2/demo@example.com", "prod-admin"}));
    for (const char* cluster : {"c1", "c2"}) {
        SCOPED_TRACE(cluster);
        const std::string user =
            entry(config, "contexts", cluster).AsObject().at("context").AsObject().at("user").AsString();
        EXPECT_EQ(user, std::string(cluster) + "/demo@example.com");
        EXPECT_EQ(entry(config, "users", user).AsObject().at("user").AsObject().at("token").AsString(), tokens[cluster]);
    }
    EXPECT_EQ(kube({"config", "get-contexts", "-o", "name"}), "c1\nc2\nprod\n");
}

// An entry of the same name that a merge of this cluster did not write is
// the user's: it is named in the refusal and kept, and replaced only when
// asked. A user entry named like the service's login is no longer at risk.
TEST_F(ClusterConfigMerge, ReplacesAnEntryOfTheUsersOnlyWhenAsked) {
    const std::string mine = R"(apiVersion: v1
kind: Config
clusters:
- name: c1
  cluster:
    server: https://127.0.0.1:6443
contexts:
- name: prod
  context: {cluster: c1, user: demo@example.com}
current-context: prod
users:
- name: demo@example.com
  user:
    exec: {apiVersion: client.authentication.k8s.io/v1, command: my-own-helper}
)";
    e2e::WriteFile(defaultConfig(), mine);
    const RunResult refused = merge("c1");
    EXPECT_EQ(refused.Status, 1);
    EXPECT_THAT(refused.Out, HasSubstr("FAILED\nThe kubeconfig file " + defaultConfig().string() +
                                       " already has a cluster entry named \"c1\" that was not merged from this "
                                       "cluster, so nothing was changed. Use --overwrite-existing to replace it.\n"));
    EXPECT_EQ(e2e::ReadFile(defaultConfig()), mine);
    EXPECT_FALSE(fs::exists(defaultConfig().string() + ".lock"));

    testsupport::Headers env = {{"HOME", user_.String()}};
    const RunResult replaced = home_.Run({"cluster-config", "c1", "--merge", "--overwrite-existing"}, "", env);
    ASSERT_EQ(replaced.Status, 0) << replaced.Out << replaced.Err;
    const json::Value config = view();
    EXPECT_THAT(entry(config, "clusters", "c1").AsObject().at("cluster").AsObject().at("server").AsString(),
                ::testing::Not(HasSubstr(":6443")));
    // The user's own entry named like the login is untouched, and so is the
    // context that uses it.
    EXPECT_EQ(entry(config, "users", "demo@example.com").AsObject().at("user").AsObject().at("exec").AsObject()
                  .at("command").AsString(),
              "my-own-helper");
    EXPECT_EQ(entry(config, "contexts", "prod").AsObject().at("context").AsObject().at("user").AsString(),
              "demo@example.com");

    // A later merge of the same cluster replaces what it wrote, keeping the
    // namespace the user chose meanwhile.
    kube({"config", "set-context", "c1", "--namespace", "team"});
    const RunResult again = merge("c1");
    ASSERT_EQ(again.Status, 0) << again.Out << again.Err;
    EXPECT_EQ(entry(view(), "contexts", "c1").AsObject().at("context").AsObject().at("namespace").AsString(), "team");
}

TEST_F(ClusterConfigMerge, OnlyTheFirstFileOfKubeconfigChanges) {
    testsupport::TempDir files{"kubeconfigs"};
    const fs::path first = files.Path() / "new" / "first", second = files.Path() / "second";
    e2e::WriteFile(second, OthersConfig);
    const std::string list = first.string() + ":" + second.string();

    const RunResult run = merge("c1", list);
    ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
    EXPECT_THAT(run.Out, HasSubstr("merged into " + first.string() + ".\n"));
    EXPECT_EQ(e2e::ReadFile(second), OthersConfig);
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
        {"locked by another program", OthersConfig, true, "The lock file " + target + ".lock exists"},
        // Would take libyaml half a minute, then the stack when written back.
        {"nested 50,000 deep", OthersConfig + "x-deep: " + std::string(50'000, '[') + std::string(50'000, ']') + "\n",
         false, "The kubeconfig file " + target + " is not valid: it is nested deeper than 1000 levels at line 22"},
        // kubectl uses the last "clusters"; keeping the first would lose it.
        {"clusters twice", OthersConfig + "clusters: []\n", false,
         "The kubeconfig file " + target + " is not valid: \"clusters\" appears more than once at its top level"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::WriteFile(defaultConfig(), c.content);
        if (c.locked) e2e::WriteFile(target + ".lock", "");
        const RunResult run = merge("c1");
        EXPECT_EQ(run.Status, 1);
        EXPECT_THAT(run.Out, HasSubstr("FAILED\n" + c.want)) << run.Out;
        EXPECT_THAT(run.Out, ::testing::Not(HasSubstr("\nOK\n")));
        EXPECT_EQ(e2e::ReadFile(defaultConfig()), c.content);
        EXPECT_EQ(fs::exists(target + ".lock"), c.locked) << "a lock of its own is removed, another's kept";
        fs::remove(target + ".lock");
        std::vector<std::string> folder;
        for (const auto& file : fs::directory_iterator(defaultConfig().parent_path())) folder.push_back(file.path());
        EXPECT_EQ(folder, std::vector<std::string>{target}) << "no temporary file is left";
    }
}

// A downloaded configuration that kubectl could not read is not merged: it
// would break every context of the user's file.
TEST_F(ClusterConfigMerge, RefusesADownloadKubectlCouldNotRead) {
    std::string aliasBomb = "x-a: &a [x, x, x, x, x, x, x, x, x]\n";
    for (char level = 'b'; level <= 'i'; ++level) {
        const std::string previous = "*" + std::string(1, static_cast<char>(level - 1));
        aliasBomb += std::string("x-") + level + ": &" + level + " [";
        for (int i = 0; i < 9; ++i) aliasBomb += previous + (i < 8 ? ", " : "]\n");
    }
    const std::string rest = "contexts: [{name: c1, context: {cluster: c1, user: admin}}]\n"
                             "users: [{name: admin, user: {token: abc}}]\n";
    struct Case {
        const char* name;
        std::string yaml;
        const char* want;
    };
    const Case cases[] = {
        {"nested 50,000 deep", "clusters: " + std::string(50'000, '[') + std::string(50'000, ']') + "\n" + rest,
         "is not valid: it is nested deeper than 1000 levels"},
        {"a cluster that is a text", "clusters: [{name: c1, cluster: oops}]\n" + rest,
         "is not valid: \"cluster\" of the clusters entry \"c1\" is not a mapping"},
        {"a server that is a list", "clusters: [{name: c1, cluster: {server: [a, b]}}]\n" + rest,
         "is not valid: \"cluster.server\" of the clusters entry \"c1\" is not a text"},
        {"a context whose user is a mapping",
         "clusters: [{name: c1, cluster: {server: s}}]\ncontexts: [{name: c1, context: {user: {a: b}}}]\n",
         "is not valid: \"context.user\" of the contexts entry \"c1\" is not a text"},
        {"an alias bomb", "clusters: [{name: c1, cluster: {server: s}}]\n" + rest + aliasBomb,
         "nodes, more than kubectl reads"},
    };
    e2e::WriteFile(defaultConfig(), OthersConfig);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string escaped;
        for (const char ch : c.yaml) escaped += ch == '\n' ? std::string("\\n") : std::string(1, ch);
        sim_.SetFaults(R"({"path": "/v1/clusters/c1/config", "archive": [{"name": "kubeConfig-1/"},
            {"name": "kubeConfig-1/kube-config.yml", "content": ")" + escaped + R"("}]})");
        const RunResult run = merge("c1");
        sim_.ClearFaults();
        EXPECT_EQ(run.Status, 1);
        EXPECT_THAT(run.Out, HasSubstr("FAILED\nThe kubeconfig file " +
                                       (clusterFolder("c1") / "kube-config.yml").string() + " "));
        EXPECT_THAT(run.Out, HasSubstr(c.want)) << run.Out;
        EXPECT_EQ(e2e::ReadFile(defaultConfig()), OthersConfig);
        EXPECT_FALSE(fs::exists(defaultConfig().string() + ".lock"));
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
    e2e::WriteFile(defaultConfig(), OthersConfig);
    const std::string lock = defaultConfig().string() + ".lock";
    e2e::WriteFile(lock, "");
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
    e2e::WriteFile(defaultConfig(), OthersConfig);
    const RunResult run = home_.Run({"cluster-config", "c1"}, "", {{"HOME", user_.String()}});
    ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
    EXPECT_THAT(run.Out, HasSubstr("\nexport KUBECONFIG="));
    EXPECT_EQ(e2e::ReadFile(defaultConfig()), OthersConfig);
}

// kubectl reads every file of KUBECONFIG and takes an entry from the first
// file that has its name: a merged c1 in the first file would take the place
// of the user's own c1 in a later one.
TEST_F(ClusterConfigMerge, AnEntryOfTheNameInALaterFileOfKubeconfigIsAClash) {
    testsupport::TempDir files{"kubeconfigs"};
    const fs::path first = files.Path() / "tools", second = files.Path() / "config";
    std::string mine = OthersConfig;
    for (std::size_t at = mine.find("prod"); at != std::string::npos; at = mine.find("prod", at)) mine.replace(at, 4, "c1");
    e2e::WriteFile(second, mine);
    const std::string list = first.string() + ":" + second.string();

    const RunResult refused = merge("c1", list);
    EXPECT_EQ(refused.Status, 1);
    EXPECT_THAT(refused.Out, HasSubstr("FAILED\nThe kubeconfig file " + second.string() +
                                       " (in KUBECONFIG) already has a cluster entry named \"c1\" that was not "
                                       "merged from this cluster, so nothing was changed"))
        << refused.Out;
    EXPECT_FALSE(fs::exists(first));
    EXPECT_FALSE(fs::exists(first.string() + ".lock"));
    EXPECT_EQ(e2e::ReadFile(second), mine);
    EXPECT_EQ(kube({"config", "current-context"}, list), "c1\n");

    // Asked to, the merge goes ahead: the merged entries come first.
    const RunResult overwritten = merge("c1", list, {"--overwrite-existing"});
    ASSERT_EQ(overwritten.Status, 0) << overwritten.Out << overwritten.Err;
    EXPECT_EQ(e2e::ReadFile(second), mine);
    EXPECT_NE(entry(view(list), "clusters", "c1").AsObject().at("cluster").AsObject().at("server").AsString(),
              "https://127.0.0.1:6443");
    // What this cluster's merge wrote is no clash in any file.
    const RunResult again = merge("c1", second.string() + ":" + first.string(), {"--overwrite-existing"});
    ASSERT_EQ(again.Status, 0) << again.Out << again.Err;
    EXPECT_EQ(merge("c2", second.string() + ":" + first.string()).Status, 0);
}

// A hang-up (the terminal closed) or a quit (Ctrl-\) during a merge ends it
// like Ctrl-C: kubectl's lock file goes with it, or every later kubectl
// config change would fail until someone removes it.
TEST_F(ClusterConfigMerge, ASignalDuringTheMergeRemovesTheLock) {
    testsupport::TempDir files{"kubeconfigs"};
    const fs::path target = files.Path() / "config", pipe = files.Path() / "pipe";
    e2e::WriteFile(target, OthersConfig);
    // Reading the second file of the list holds the merge, lock taken.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string lock = target.string() + ".lock";
    for (const int signal : {SIGHUP, SIGQUIT, SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        std::atomic<int> pid{0};
        std::future<RunResult> running = std::async(std::launch::async, [&] {
            testsupport::RunOptions options = home_.Options({{"HOME", user_.String()},
                                                             {"KUBECONFIG", target.string() + ":" + pipe.string()}});
            options.Started = [&](int started) { pid = started; };
            return home_.Run({"cluster-config", "c1", "--merge"}, options);
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!fs::exists(lock) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(fs::exists(lock));
        ASSERT_EQ(::kill(pid.load(), signal), 0);
        const RunResult run = running.get();
        EXPECT_EQ(run.Status, 2) << run.Out << run.Err;
        EXPECT_FALSE(fs::exists(lock));
        EXPECT_EQ(e2e::ReadFile(target), OthersConfig);
        fs::remove(lock);
    }
}

// Two million empty values fit in a 4 MB download and took 800 MB to
// load; the merge refuses them before they are loaded, within a memory
// limit that the load would have gone far past. A million (2 MB) keep the
// simulator's set-up quick on a loaded machine and still need 400 MB.
TEST_F(ClusterConfigMerge, AHugeDownloadIsRefusedWithinAMemoryLimit) {
    std::string values = "x-values: [";
    for (int i = 0; i < 1'000'000; ++i) values += "a,";
    values += "a]\\n";
    sim_.SetFaults(R"({"path": "/v1/clusters/c1/config", "archive": [{"name": "kubeConfig-1/"},
        {"name": "kubeConfig-1/kube-config.yml", "content": "clusters: [{name: c1, cluster: {server: s}}]\n)" + values +
                   R"("}]})");
    e2e::WriteFile(defaultConfig(), OthersConfig);
    testsupport::RunOptions options = home_.Options({{"HOME", user_.String()}});
    std::vector<std::string> args = {"cluster-config", "c1", "--merge"};
    std::string program = PELORIN_BINARY;
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer reserves terabytes of address space: it limits the
    // resident size itself.
    const char* asan = std::getenv("ASAN_OPTIONS");
    options.Env.emplace_back("ASAN_OPTIONS", std::string(asan ? asan : "") + ":hard_rss_limit_mb=300");
#else
    args.insert(args.begin(), {"-c", "ulimit -v 600000 && exec \"$0\" \"$@\"", PELORIN_BINARY});
    program = "/bin/sh";
#endif
    const RunResult run = testsupport::Run(program, args, options);
    sim_.ClearFaults();
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    std::printf("peak resident size of the largest child so far: %ld MB\n", usage.ru_maxrss >> 10);
    EXPECT_EQ(run.Status, 1) << run.Err.substr(0, 2000);
    EXPECT_THAT(run.Out, HasSubstr("FAILED\nThe kubeconfig file " + (clusterFolder("c1") / "kube-config.yml").string() +
                                   " is not valid: it holds more than 250000 values"))
        << run.Out;
    EXPECT_EQ(e2e::ReadFile(defaultConfig()), OthersConfig);
    EXPECT_FALSE(fs::exists(defaultConfig().string() + ".lock"));
}

}  // namespace
