/*
 * Runs the merge on small YAML texts and parses the result again, so most checks compare nodes
 * found by path and do not depend on layout. One downloaded configuration with a single cluster,
 * user and context serves most tests. The merged helper puts it into a given target, and at, text
 * and names then look things up in the outcome. The cases cover an empty target, replaced and kept
 * entries, YAML features that must survive rewriting, file names made absolute, and refused input.
 */
#include "plugin/resources/kubeconfig_merge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <variant>

#include "plugin/resources/yaml_document.h"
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
// The folder of this path is what "ca-dal10-c1.pem" is resolved against. No such file is needed,
// since the merge works on the text and the path alone.
const resources::KubeConfigText download{downloaded, "/home/u/.nubira/plugins/pelorin-service/clusters/c1/c1.yml"};

using resources::YamlDocument;

// Reports a parse error as a test failure and goes on with an empty document, so the lookups that
// follow fail too instead of dereferencing an error.
YamlDocument read(const std::string& text) {
    auto document = YamlDocument::parse(text);
    if (!document) ADD_FAILURE() << document.error().message;
    return document ? std::move(*document) : std::move(*YamlDocument::empty());
}

// Merges the shared download into the target. On failure the empty text is read in its place, and
// the test goes on to report its other expectations.
YamlDocument merged(const std::string& target) {
    auto result = MergeKubeConfig({target, "/home/u/.kube/config"}, download);
    EXPECT_TRUE(result) << result.error().message;
    return read(result ? result->text : "");
}

// A node by its path of keys and list positions; null when there is none.
const yaml_node_t* at(const YamlDocument& document, std::initializer_list<std::variant<const char*, int>> path) {
    // A string step looks up a mapping key and a number step picks a list position: {"users", 0,
    // "name"} is the name of the first user.
    const yaml_node_t* node = document.root();
    for (const auto& step : path) {
        if (node == nullptr) return nullptr;
        if (const auto* key = std::get_if<const char*>(&step)) {
            node = document.find(node, *key);
        } else {
            const int index = std::get<int>(step);
            if (node->type != YAML_SEQUENCE_NODE) return nullptr;
            const auto& items = node->data.sequence.items;
            // The item count is top - start, so an index equal to the count gives null. The names
            // helper relies on this to find the end of a list.
            node = index < items.top - items.start ? document.node(items.start[index]) : nullptr;
        }
    }
    return node;
}

// The text of a scalar by its path; "(none)" when there is no scalar there.
std::string text(const YamlDocument& document, std::initializer_list<std::variant<const char*, int>> path) {
    const yaml_node_t* node = at(document, path);
    // A missing node and one that is not a scalar both give "(none)", which keeps an absent value
    // apart from an empty one.
    return node && node->type == YAML_SCALAR_NODE ? std::string(resources::scalarText(node)) : "(none)";
}

// The entries of a list by name, in order.
std::vector<std::string> names(const YamlDocument& document, const char* list) {
    std::vector<std::string> found;
    // Stops at the first position without a node. An entry that has no name still counts and shows
    // up as "(none)".
    for (int i = 0; at(document, {list, i}) != nullptr; ++i) found.push_back(text(document, {list, i, "name"}));
    return found;
}

TEST(MergeKubeConfig, IntoNothingGivesTheDownloadWithAbsolutePaths) {
    // Three targets without any key: no text, only a comment, and an empty mapping. Each has to
    // gain apiVersion and kind, which the merge adds only when the target is empty.
    for (const std::string target : {"", "# nothing yet\n", "{}\n"}) {
        SCOPED_TRACE(target);
        auto result = MergeKubeConfig({target, "/home/u/.kube/config"}, download);
        ASSERT_TRUE(result) << result.error().message;
        EXPECT_EQ(result->currentContext, "c1");
        const YamlDocument config = read(result->text);
        EXPECT_EQ(text(config, {"apiVersion"}), "v1");
        EXPECT_EQ(text(config, {"kind"}), "Config");
        EXPECT_EQ(text(config, {"current-context"}), "c1");
        EXPECT_EQ(text(config, {"clusters", 0, "cluster", "certificate-authority"}),
                  platform::joinPath({"/home/u/.nubira/plugins/pelorin-service/clusters/c1", "ca-dal10-c1.pem"}));
        EXPECT_EQ(text(config, {"clusters", 0, "cluster", "server"}), "https://127.0.0.1:30001");
        EXPECT_EQ(names(config, "users"), std::vector<std::string>{"admin"});
        // A quoted value that looks like a number stays text for kubectl.
        EXPECT_THAT(result->text, HasSubstr("token: \"0123\""));
    }
}

// The target holds c1 twice among its clusters, an entry of its own in each list, and keys the
// merge does not know. The downloaded c1 has to take the first c1's place and the second has to
// vanish.
TEST(MergeKubeConfig, ReplacesEntriesOfTheSameNameAndKeepsEverythingElse) {
    const YamlDocument config = merged(R"(apiVersion: v1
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
    // The order matters here: "other" stays first and c1 appears once, at the place of the entry
    // it replaced.
    EXPECT_EQ(names(config, "clusters"), (std::vector<std::string>{"other", "c1"}));
    EXPECT_EQ(names(config, "contexts"), (std::vector<std::string>{"other", "c1"}));
    EXPECT_EQ(names(config, "users"), (std::vector<std::string>{"other-user", "admin"}));
    EXPECT_EQ(text(config, {"clusters", 1, "cluster", "server"}), "https://127.0.0.1:30001");
    // The old entry is replaced as a whole. If fields were merged, this one would survive from the
    // stale c1.
    EXPECT_EQ(at(config, {"clusters", 1, "cluster", "insecure-skip-tls-verify"}), nullptr);
    EXPECT_EQ(text(config, {"users", 1, "user", "token"}), "0123");
    EXPECT_EQ(text(config, {"current-context"}), "c1");

    // Entries of others are left exactly as they were, relative paths too.
    EXPECT_EQ(text(config, {"clusters", 0, "cluster", "certificate-authority"}), "relative/ca.pem");
    EXPECT_EQ(text(config, {"users", 0, "user", "client-key"}), "certs/client.key");
    EXPECT_EQ(text(config, {"preferences", "colors"}), "true");
    EXPECT_EQ(text(config, {"extensions", 0, "extension", "any"}), "thing");
    EXPECT_EQ(text(config, {"x-unknown", "kept", 0}), "1");
    // Style is compared as well as text, because 1 and "2" differ in type only through the quotes.
    EXPECT_EQ(at(config, {"x-unknown", "kept", 0})->data.scalar.style, YAML_PLAIN_SCALAR_STYLE);
    EXPECT_EQ(at(config, {"x-unknown", "kept", 1})->data.scalar.style, YAML_DOUBLE_QUOTED_SCALAR_STYLE)
        << "the quoted \"2\" stays quoted";
    EXPECT_EQ(text(config, {"x-unknown", "kept", 2}), "yes");
    // Position 3 must be empty, which shows the list did not grow beyond its three items.
    EXPECT_EQ(at(config, {"x-unknown", "kept", 3}), nullptr);
}

TEST(MergeKubeConfig, WritesTheRestOfTheTargetBackAsItReads) {
    // Two runs of 120 characters with one space between them make a value of 241, long enough for
    // a YAML writer to fold at the space. The value has to read back unchanged.
    const std::string longText(120, 'x');
    const YamlDocument config = merged(R"(defaults: &defaults
  server: https://shared.example
  note: ")" + longText + " " + longText + R"("
clusters:
- name: a
  cluster: *defaults
- name: b
  cluster: *defaults
x-script: |
  line one
    indented line
x-tagged: !!binary aGVsbG8=
x-text: "héllo wörld ✓"
x-empty:
x-flow: {a: 1, b: [x, y]}
)");
    // The entries a and b are aliases of one mapping defined under another key. The server must be
    // readable through both after the rewrite, and c1 comes last because the target lacks it.
    EXPECT_EQ(names(config, "clusters"), (std::vector<std::string>{"a", "b", "c1"}));
    EXPECT_EQ(text(config, {"clusters", 0, "cluster", "server"}), "https://shared.example");
    EXPECT_EQ(text(config, {"clusters", 1, "cluster", "server"}), "https://shared.example");
    EXPECT_EQ(text(config, {"defaults", "note"}), longText + " " + longText);
    // The block's own indentation of two spaces is removed on reading, so the second line,
    // indented by four, keeps two.
    EXPECT_EQ(text(config, {"x-script"}), "line one\n  indented line\n");
    // The short form !!binary reads as this full tag, which a copy without tags would lose.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(at(config, {"x-tagged"})->tag)), "tag:yaml.org,2002:binary");
    EXPECT_EQ(text(config, {"x-text"}), "héllo wörld ✓");
    // An empty value must stay null and not become an empty text.
    EXPECT_TRUE(resources::isNull(at(config, {"x-empty"})));
    EXPECT_EQ(at(config, {"x-flow"})->data.mapping.style, YAML_FLOW_MAPPING_STYLE);
    EXPECT_EQ(text(config, {"x-flow", "b", 1}), "y");
}

TEST(MergeKubeConfig, MakesEveryFileOfTheDownloadAbsolute) {
    // Absolute on this system ("/..." is not on Windows).
    const std::string absolute = platform::fromPath(std::filesystem::temp_directory_path() / "token");
    // Uses all four file keys the merge knows: three relative names in different spellings and one
    // absolute path. There are two contexts, and the current one is not the first.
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
    const YamlDocument config = read(result->text);
    EXPECT_EQ(text(config, {"clusters", 0, "cluster", "certificate-authority"}), platform::joinPath({"/d/c1", "ca.pem"}));
    // "sub/../client.crt" and "./client.key" are expected in their shortest form, directly below
    // /d/c1.
    EXPECT_EQ(text(config, {"users", 0, "user", "client-certificate"}), platform::joinPath({"/d/c1", "client.crt"}));
    EXPECT_EQ(text(config, {"users", 0, "user", "client-key"}), platform::joinPath({"/d/c1", "client.key"}));
    // An absolute name must come through unchanged, without the folder in front.
    EXPECT_EQ(text(config, {"users", 0, "user", "tokenFile"}), absolute);
    // "first" would mean that the download's current-context was ignored in favour of the first
    // listed context.
    EXPECT_EQ(result->currentContext, "second");
}

TEST(MergeKubeConfig, RefusesWhatIsNotAKubeconfigNamingTheFile) {
    // wantFile tells which of the two inputs has to be blamed, and wantReason is a part of the
    // message that follows it.
    struct Case {
        const char* name;
        std::string target;
        std::string download;
        const char* wantFile;
        const char* wantReason;
    };
    // The cases with a broken target use the good download, and those with a broken download use
    // an empty target, so just one input can cause the error. "clusters: []" is well formed and
    // fails only because no context is left to select.
    const Case cases[] = {
        {"broken YAML", "clusters: [\n", downloaded, "/home/u/.kube/config", "is not valid: while parsing a flow node, did not find expected node content at line 2, column 1"},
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
        // The path is checked together with the opening words, so a message that names the other
        // file fails the test.
        EXPECT_THAT(result.error().message, HasSubstr(std::string("The kubeconfig file ") + c.wantFile));
        EXPECT_THAT(result.error().message, HasSubstr(c.wantReason));
    }
}

}  // namespace
