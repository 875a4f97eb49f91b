#include "plugin/resources/kubeconfig_merge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <filesystem>

#include "sdk/common/platform/paths.h"

namespace {

using resources::MergeKubeConfig;
using ::testing::HasSubstr;

// As halvo-sim hands it out: the CA file beside the configuration.
const std::string downloaded = R"(apiVersion: v1
kind: Config
clusters:
- name: c1
  cluster:
    certificate-authority: ca-dal10-c1.pem
    server: https://127.0.0.1:30001
contexts:
- name: c1
  context:
    cluster: c1
    namespace: default
    user: "admin"
current-context: c1
preferences: {}
users:
- name: "admin"
  user:
    token: "0123"
)";
const resources::KubeConfigText download{downloaded, "/home/u/.nubira/plugins/pelorin-service/clusters/c1/c1.yml"};

YAML::Node merged(const std::string& target) {
    auto result = MergeKubeConfig({target, "/home/u/.kube/config"}, download);
    EXPECT_TRUE(result) << result.error().message;
    return result ? YAML::Load(result->text) : YAML::Node();
}

// The entries of a list by name, in order.
std::vector<std::string> names(const YAML::Node& list) {
    std::vector<std::string> found;
    for (const YAML::Node& entry : list) found.push_back(entry["name"].as<std::string>());
    return found;
}

TEST(MergeKubeConfig, IntoNothingGivesTheDownloadWithAbsolutePaths) {
    for (const std::string target : {"", "# nothing yet\n", "{}\n"}) {
        SCOPED_TRACE(target);
        auto result = MergeKubeConfig({target, "/home/u/.kube/config"}, download);
        ASSERT_TRUE(result) << result.error().message;
        EXPECT_EQ(result->currentContext, "c1");
        const YAML::Node config = YAML::Load(result->text);
        EXPECT_EQ(config["apiVersion"].as<std::string>(), "v1");
        EXPECT_EQ(config["kind"].as<std::string>(), "Config");
        EXPECT_EQ(config["current-context"].as<std::string>(), "c1");
        EXPECT_EQ(config["clusters"][0]["cluster"]["certificate-authority"].as<std::string>(),
                  platform::joinPath({"/home/u/.nubira/plugins/pelorin-service/clusters/c1", "ca-dal10-c1.pem"}));
        EXPECT_EQ(config["clusters"][0]["cluster"]["server"].as<std::string>(), "https://127.0.0.1:30001");
        EXPECT_EQ(names(config["users"]), std::vector<std::string>{"admin"});
        // A quoted value that looks like a number stays text for kubectl.
        EXPECT_THAT(result->text, HasSubstr("token: \"0123\""));
    }
}

TEST(MergeKubeConfig, ReplacesEntriesOfTheSameNameAndKeepsEverythingElse) {
    const YAML::Node config = merged(R"(apiVersion: v1
kind: Config
clusters:
- name: other
  cluster:
    server: https://other.example:6443
    certificate-authority: relative/ca.pem
- name: c1
  cluster:
    server: https://stale.example
    insecure-skip-tls-verify: true
- name: c1
  cluster:
    server: https://stale-duplicate.example
contexts:
- name: other
  context: {cluster: other, user: other-user}
current-context: other
users:
- name: other-user
  user:
    client-certificate: certs/client.crt
    client-key: certs/client.key
- name: admin
  user:
    token: old
preferences:
  colors: true
extensions:
- name: ext
  extension: {any: thing}
x-unknown:
  kept: [1, "2", yes]
)");
    EXPECT_EQ(names(config["clusters"]), (std::vector<std::string>{"other", "c1"}));
    EXPECT_EQ(names(config["contexts"]), (std::vector<std::string>{"other", "c1"}));
    EXPECT_EQ(names(config["users"]), (std::vector<std::string>{"other-user", "admin"}));
    EXPECT_EQ(config["clusters"][1]["cluster"]["server"].as<std::string>(), "https://127.0.0.1:30001");
    EXPECT_FALSE(config["clusters"][1]["cluster"]["insecure-skip-tls-verify"]);
    EXPECT_EQ(config["users"][1]["user"]["token"].as<std::string>(), "0123");
    EXPECT_EQ(config["current-context"].as<std::string>(), "c1");

    // Entries of others are left exactly as they were, relative paths too.
    EXPECT_EQ(config["clusters"][0]["cluster"]["certificate-authority"].as<std::string>(), "relative/ca.pem");
    EXPECT_EQ(config["users"][0]["user"]["client-key"].as<std::string>(), "certs/client.key");
    EXPECT_EQ(config["preferences"]["colors"].as<bool>(), true);
    EXPECT_EQ(config["extensions"][0]["extension"]["any"].as<std::string>(), "thing");
    const YAML::Node kept = config["x-unknown"]["kept"];
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0].Tag(), "?");
    EXPECT_EQ(kept[1].Tag(), "!") << "the quoted \"2\" stays quoted";
    EXPECT_EQ(kept[2].Scalar(), "yes");
}

TEST(MergeKubeConfig, MakesEveryFileOfTheDownloadAbsolute) {
    // Absolute on this system ("/..." is not on Windows).
    const std::string absolute = platform::fromPath(std::filesystem::temp_directory_path() / "token");
    const std::string withFiles = R"(clusters:
- name: c1
  cluster: {certificate-authority: ca.pem, server: "https://127.0.0.1:1"}
users:
- name: u
  user: {client-certificate: sub/../client.crt, client-key: ./client.key, tokenFile: ')" + absolute + R"('}
contexts:
- name: first
  context: {cluster: c1, user: u}
- name: second
  context: {cluster: c1, user: u}
current-context: second
)";
    auto result = MergeKubeConfig({"", "/k/config"}, {withFiles, "/d/c1/c1.yml"});
    ASSERT_TRUE(result) << result.error().message;
    const YAML::Node config = YAML::Load(result->text);
    EXPECT_EQ(config["clusters"][0]["cluster"]["certificate-authority"].as<std::string>(),
              platform::joinPath({"/d/c1", "ca.pem"}));
    EXPECT_EQ(config["users"][0]["user"]["client-certificate"].as<std::string>(),
              platform::joinPath({"/d/c1", "client.crt"}));
    EXPECT_EQ(config["users"][0]["user"]["client-key"].as<std::string>(), platform::joinPath({"/d/c1", "client.key"}));
    EXPECT_EQ(config["users"][0]["user"]["tokenFile"].as<std::string>(), absolute);
    EXPECT_EQ(result->currentContext, "second");
}

TEST(MergeKubeConfig, RefusesWhatIsNotAKubeconfigNamingTheFile) {
    struct Case {
        const char* name;
        std::string target;
        std::string download;
        const char* wantFile;
        const char* wantReason;
    };
    const Case cases[] = {
        {"broken YAML", "clusters: [\n", downloaded, "/home/u/.kube/config", "is not valid: yaml-cpp: error at line"},
        {"a list", "- a\n- b\n", downloaded, "/home/u/.kube/config", "its top level is not a mapping"},
        {"a scalar", "just text\n", downloaded, "/home/u/.kube/config", "its top level is not a mapping"},
        {"clusters not a list", "clusters: 5\n", downloaded, "/home/u/.kube/config", "\"clusters\" is not a list"},
        {"an entry not a mapping", "users: [a]\n", downloaded, "/home/u/.kube/config",
         "an entry of \"users\" is not a mapping"},
        {"current-context a list", "current-context: [a]\n", downloaded, "/home/u/.kube/config",
         "\"current-context\" is not a text"},
        {"download without context", "", "clusters: []\n", "/d/c1.yml", "it has no context"},
        {"download entry without name", "", "contexts:\n- context: {}\n", "/d/c1.yml",
         "an entry of \"contexts\" has no name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = MergeKubeConfig({c.target, "/home/u/.kube/config"}, {c.download, "/d/c1.yml"});
        ASSERT_FALSE(result);
        EXPECT_THAT(result.error().message, HasSubstr(std::string("The kubeconfig file ") + c.wantFile));
        EXPECT_THAT(result.error().message, HasSubstr(c.wantReason));
    }
}

}  // namespace
