/*
 * Feeds kubeconfig texts held in memory to MergeKubeConfig and reads the merged text back through
 * the YAML parser, so that most checks look at nodes and values and not at layout. Each call takes
 * a target (the user's file), a download and options, and gives either the merged text with its
 * context or an error message. The fixtures at the top describe one download for cluster c1 and
 * options for two cluster ids, and the helpers walk a parsed document by keys and positions.
 * Refusals are tables whose rows compare the message, since it has to tell the user which file and
 * which entry stopped the merge.
 */
#include "plugin/kubeconfig/kubeconfig_merge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <variant>

#include "plugin/kubeconfig/yaml_document.h"
#include "sdk/common/encoding/base64.h"
#include "sdk/common/platform/paths.h"

namespace {

using kubeconfig::MergeKubeConfig;
using kubeconfig::MergeOptions;
using ::testing::HasSubstr;

// The CA files the downloads name: each one's text tells which it is.
std::string pemOf(const std::string& path) { return "-----BEGIN CERTIFICATE-----\n" + path + "\n-----END CERTIFICATE-----\n"; }
// Goes into the options as the reader of CA files. It succeeds for any path, so the tests run
// without such files, and a wrongly resolved path shows up as different embedded data.
Result<std::string> servePem(const std::string& path) { return pemOf(path); }
// What certificate-authority-data has to hold once the file at this path is embedded: the Base64
// of the whole PEM text, with its marker lines and final line break.
std::string dataOf(const std::string& path) { return encoding::Base64Encode(pemOf(path)); }

// The first value is the cluster id the merge writes into its mark and compares to tell its own
// entries from others'. The second says whether entries it did not write may be replaced, and the
// last reads CA files.
const MergeOptions C1Merge{"id-c1", false, std::nullopt, "", true, servePem};
// Differs from C1Merge only in the second value, so a test that runs both over one target shows
// what that switch alone changes.
const MergeOptions C1Overwrite{"id-c1", true, std::nullopt, "", true, servePem};
// For this id, the entries that C1Merge wrote belong to another cluster.
const MergeOptions C2Merge{"id-c2", false, std::nullopt, "", true, servePem};

// As halvo-sim hands it out: the CA file beside the configuration.
const std::string Downloaded = R"(apiVersion: v1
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
// The path matters as much as the text: the relative ca-dal10-c1.pem is resolved against the
// directory of this file, not against that of the target.
const kubeconfig::KubeConfigText Download{Downloaded, "/home/u/.nubira/plugins/pelorin-service/clusters/c1/c1.yml"};

using kubeconfig::YamlDocument;

// Parses a text that is expected to be valid. An error is recorded with ADD_FAILURE, because
// gtest's fatal assertions can be used only in functions that return void; the test then goes on
// with an empty document.
YamlDocument read(const std::string& text) {
    auto document = YamlDocument::Parse(text);
    if (!document) ADD_FAILURE() << document.error().message;
    return document ? std::move(*document) : std::move(*YamlDocument::empty());
}

// For targets whose merge is expected to succeed. A refusal is recorded as a failure and an empty
// text is parsed in its place, so the caller gets a document either way.
YamlDocument merged(const std::string& target, const MergeOptions& options = C1Merge) {
    auto result = MergeKubeConfig({target, "/home/u/.kube/config"}, Download, options);
    // gtest evaluates the streamed part only when the check fails, so error() is not asked of a
    // successful result.
    EXPECT_TRUE(result) << result.error().message;
    return read(result ? result->text : "");
}

// A node by its path of keys and list positions; null when there is none.
const yaml_node_t* at(const YamlDocument& document, std::initializer_list<std::variant<const char*, int>> path) {
    const yaml_node_t* node = document.Root();
    for (const auto& step : path) {
        // Tested before each step, so a key or position that is absent halfway ends the walk with
        // null and is not read through.
        if (node == nullptr) return nullptr;
        if (const auto* key = std::get_if<const char*>(&step)) {
            node = document.Find(node, *key);
        } else {
            const int index = std::get<int>(step);
            if (node->type != YAML_SEQUENCE_NODE) return nullptr;
            const auto& items = node->data.sequence.items;
            // libyaml's top points one past the last item, so top - start is the number of items:
            // with three of them, index 3 gives null. The items are node numbers, which Node turns
            // into nodes.
            node = index < items.top - items.start ? document.Node(items.start[index]) : nullptr;
        }
    }
    return node;
}

// The text of a scalar by its path; "(none)" when there is no scalar there.
std::string text(const YamlDocument& document, std::initializer_list<std::variant<const char*, int>> path) {
    const yaml_node_t* node = at(document, path);
    // A mapping or a list at the path also gives "(none)", so use at() where a test has to prove
    // that nothing at all is there.
    return node && node->type == YAML_SCALAR_NODE ? std::string(kubeconfig::ScalarText(node)) : "(none)";
}

// The entries of a list by name, in order.
std::vector<std::string> names(const YamlDocument& document, const char* list) {
    std::vector<std::string> found;
    // Counts up until a position does not exist. An absent list therefore gives no names, while an
    // entry without a name shows up as "(none)" and is not skipped.
    for (int i = 0; at(document, {list, i}) != nullptr; ++i) found.push_back(text(document, {list, i, "name"}));
    return found;
}

// An empty text, a lone comment and an empty mapping all count as a kubeconfig with nothing in it.
// The merge then has to supply the header fields, the current context, the embedded certificate,
// the renamed user and the marks.
TEST(MergeKubeConfig, IntoNothingGivesTheDownloadWithAbsolutePaths) {
    for (const std::string target : {"", "# nothing yet\n", "{}\n"}) {
        SCOPED_TRACE(target);
        auto result = MergeKubeConfig({target, "/home/u/.kube/config"}, Download, C1Merge);
        // ASSERT and not EXPECT, because the lines after it read through the result, which holds
        // no value when the merge was refused.
        ASSERT_TRUE(result) << result.error().message;
        EXPECT_EQ(result->context, "c1");
        const YamlDocument config = read(result->text);
        EXPECT_EQ(text(config, {"apiVersion"}), "v1");
        EXPECT_EQ(text(config, {"kind"}), "Config");
        EXPECT_EQ(text(config, {"current-context"}), "c1");
        // The path field has to be gone, not just joined by the data field: the certificate now
        // travels inside the merged file, which no longer depends on the downloaded one.
        EXPECT_EQ(text(config, {"clusters", 0, "cluster", "certificate-authority"}), "(none)");
        EXPECT_EQ(text(config, {"clusters", 0, "cluster", "certificate-authority-data"}),
                  dataOf(platform::JoinPath({"/home/u/.nubira/plugins/pelorin-service/clusters/c1", "ca-dal10-c1.pem"})));
        EXPECT_EQ(text(config, {"clusters", 0, "cluster", "server"}), "https://127.0.0.1:30001");
        // The download calls its user "admin". The context name goes in front, which gives
        // "c1/admin", and the reference in the context has to change with it or it would lead to
        // no user.
        EXPECT_EQ(names(config, "users"), std::vector<std::string>{"c1/admin"});
        EXPECT_EQ(text(config, {"contexts", 0, "context", "user"}), "c1/admin");
        for (const char* section : {"clusters", "contexts", "users"}) {
            SCOPED_TRACE(section);
            // Each list keeps the fields of an entry under its own singular key. The std::string
            // on one side makes == compare the text, where two const char* would compare
            // addresses.
            const char* inner = section == std::string("clusters") ? "cluster" : section == std::string("users") ? "user" : "context";
            // The mark sits inside that inner mapping, as an item of its extensions, and holds the
            // cluster id that a later merge looks for.
            EXPECT_EQ(text(config, {section, 0, inner, "extensions", 0, "name"}), "pelorin-service");
            EXPECT_EQ(text(config, {section, 0, inner, "extensions", 0, "extension", "cluster-id"}), "id-c1");
        }
        // A quoted value that looks like a number stays text for kubectl.
        EXPECT_THAT(result->text, HasSubstr("token: \"0123\""));
    }
}

// The mark an earlier merge of cluster c1 left on its entries.
const std::string C1Mark = "extensions: [{name: pelorin-service, extension: {cluster-id: id-c1}}]";

// The clashing entries here, two clusters, a context and a user, each carry the mark with id-c1,
// so the merge may replace them without being asked to overwrite. Around them stand unmarked
// entries and fields the merge has no use for, which have to come through.
TEST(MergeKubeConfig, ReplacesItsOwnEntriesAndKeepsEverythingElse) {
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
    )" + C1Mark + R"(
- name: c1
  cluster:
    server: https://stale-duplicate.example
    )" + C1Mark + R"(
contexts:
- name: other
  context: {cluster: other, user: other-user}
- name: c1
  context: {cluster: c1, user: c1/admin, namespace: team, )" + C1Mark + R"(}
current-context: other
users:
- name: other-user
  user:
    client-certificate: certs/client.crt
    client-key: certs/client.key
- name: c1/admin
  user: {token: old, )" + C1Mark + R"(}
- name: admin
  user:
    token: mine
preferences:
  colors: true
extensions:
- name: ext
  extension: {any: thing}
x-unknown:
  kept: [1, "2", yes]
)");
    // Three clusters go in and two come out: the new c1 takes the place of the first marked one,
    // and its marked duplicate is dropped. The order stays, so "other" is still first.
    EXPECT_EQ(names(config, "clusters"), (std::vector<std::string>{"other", "c1"}));
    EXPECT_EQ(names(config, "contexts"), (std::vector<std::string>{"other", "c1"}));
    // The plain "admin" is the user's own entry. It survives because the downloaded user of that
    // name is merged as "c1/admin", which clashes only with the marked one.
    EXPECT_EQ(names(config, "users"), (std::vector<std::string>{"other-user", "c1/admin", "admin"}));
    EXPECT_EQ(text(config, {"clusters", 1, "cluster", "server"}), "https://127.0.0.1:30001");
    // The stale cluster is replaced whole and not field by field: a switch left over from it would
    // turn off certificate checks for the new server too.
    EXPECT_EQ(at(config, {"clusters", 1, "cluster", "insecure-skip-tls-verify"}), nullptr);
    EXPECT_EQ(text(config, {"users", 1, "user", "token"}), "0123");
    EXPECT_EQ(text(config, {"current-context"}), "c1");
    // The namespace the user chose for the context stays.
    EXPECT_EQ(text(config, {"contexts", 1, "context", "namespace"}), "team");
    EXPECT_EQ(text(config, {"contexts", 1, "context", "user"}), "c1/admin");
    EXPECT_EQ(text(config, {"contexts", 1, "context", "extensions", 0, "extension", "cluster-id"}), "id-c1");

    // Entries of others are left exactly as they were, relative paths too.
    EXPECT_EQ(text(config, {"users", 2, "user", "token"}), "mine");
    EXPECT_EQ(text(config, {"clusters", 0, "cluster", "certificate-authority"}), "relative/ca.pem");
    EXPECT_EQ(text(config, {"users", 0, "user", "client-key"}), "certs/client.key");
    EXPECT_EQ(text(config, {"preferences", "colors"}), "true");
    EXPECT_EQ(text(config, {"extensions", 0, "extension", "any"}), "thing");
    EXPECT_EQ(text(config, {"x-unknown", "kept", 0}), "1");
    // The style is compared besides the text because it carries the type: a plain 1 reads as a
    // number, and the quoted "2" would turn from a text into a number if it lost its quotes.
    EXPECT_EQ(at(config, {"x-unknown", "kept", 0})->data.scalar.style, YAML_PLAIN_SCALAR_STYLE);
    EXPECT_EQ(at(config, {"x-unknown", "kept", 1})->data.scalar.style, YAML_DOUBLE_QUOTED_SCALAR_STYLE)
        << "the quoted \"2\" stays quoted";
    EXPECT_EQ(text(config, {"x-unknown", "kept", 2}), "yes");
    // The list had three items, so position 3 shows that nothing was added to it.
    EXPECT_EQ(at(config, {"x-unknown", "kept", 3}), nullptr);
}

// Two clusters whose configurations name their user alike keep a user, and
// so a token, each.
TEST(MergeKubeConfig, ClustersWithUsersOfTheSameNameKeepTheirOwn) {
    // The second download is the first with each "c1" turned into "c2" and the token 0123 into
    // 4567. The user is still called "admin" in both, which is what the test needs.
    std::string second = Downloaded;
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"c1", "c2"}, {"0123", "4567"}}) {
        // The next search starts behind the text just put in, so the loop ends even if a
        // replacement contained what is searched for. Inside the loop the position hides the
        // helper that is also called at.
        for (std::size_t at = second.find(from); at != std::string::npos; at = second.find(from, at + to.size())) {
            second.replace(at, from.size(), to);
        }
    }
    // The text this gives is the target of the next merge, the way a user adds one cluster after
    // another. C2Merge may not overwrite and still goes through, since no name it brings is taken.
    auto first = MergeKubeConfig({"", "/k/config"}, Download, C1Merge);
    ASSERT_TRUE(first) << first.error().message;
    auto both = MergeKubeConfig({first->text, "/k/config"}, {second, "/d/c2/c2.yml"}, C2Merge);
    ASSERT_TRUE(both) << both.error().message;
    const YamlDocument config = read(both->text);
    // Without the context name in front both would be "admin", and the second merge could only
    // refuse or put its token in place of the first one.
    EXPECT_EQ(names(config, "users"), (std::vector<std::string>{"c1/admin", "c2/admin"}));
    EXPECT_EQ(text(config, {"contexts", 0, "context", "user"}), "c1/admin");
    EXPECT_EQ(text(config, {"contexts", 1, "context", "user"}), "c2/admin");
    EXPECT_EQ(text(config, {"users", 0, "user", "token"}), "0123");
    EXPECT_EQ(text(config, {"users", 1, "user", "token"}), "4567");
}

// An entry of the same name that this cluster's merge did not write is the
// user's own, or another cluster's: it is replaced only when asked to.
TEST(MergeKubeConfig, RefusesToReplaceAnEntryItDidNotWrite) {
    // Each target holds one clashing entry. kind and entry are what the message has to say about
    // it, the kind being the singular word and not the name of the list.
    struct Case {
        const char* name;
        std::string target;
        const char* kind;
        const char* entry;
    };
    // An entry can fail the ownership test in three ways, and the rows cover them: it has no mark,
    // its mark holds another cluster id, or it lacks the inner mapping a mark would sit in. The
    // user rows are named "c1/admin" because the clash is on the merged name, not on the
    // downloaded one.
    const Case cases[] = {
        {"a cluster of the user's", "clusters: [{name: c1, cluster: {server: https://mine.example}}]\n", "cluster", "c1"},
        {"a context of the user's", "contexts: [{name: c1, context: {cluster: x, user: y}}]\n", "context", "c1"},
        {"a user of the user's", "users: [{name: c1/admin, user: {token: mine}}]\n", "user", "c1/admin"},
        {"another cluster's",
         "clusters: [{name: c1, cluster: {server: https://other.example, "
         "extensions: [{name: pelorin-service, extension: {cluster-id: id-other}}]}}]\n",
         "cluster", "c1"},
        {"an entry without its section", "users: [{name: c1/admin}]\n", "user", "c1/admin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto refused = MergeKubeConfig({c.target, "/home/u/.kube/config"}, Download, C1Merge);
        ASSERT_FALSE(refused);
        // The whole sentence is compared, since the user needs each part of it: the file, the
        // entry, that nothing was changed, and the way to go on.
        EXPECT_EQ(refused.error().message, std::string("The kubeconfig file /home/u/.kube/config already has a ") +
                                               c.kind + " entry named \"" + c.entry +
                                               "\" that was not merged from this cluster, so nothing was changed. "
                                               "Use --overwrite-existing to replace it.");

        // The same target merges once overwriting is allowed, which shows that the refusal came
        // from the ownership test and not from a target that could not be read.
        auto replaced = MergeKubeConfig({c.target, "/home/u/.kube/config"}, Download, C1Overwrite);
        ASSERT_TRUE(replaced) << replaced.error().message;
        const YamlDocument config = read(replaced->text);
        EXPECT_EQ(text(config, {"clusters", 0, "cluster", "server"}), "https://127.0.0.1:30001");
        EXPECT_EQ(text(config, {"users", 0, "user", "token"}), "0123");
        // One user is left in each row: where "c1/admin" was there already it was replaced, and
        // elsewhere it was added.
        EXPECT_EQ(names(config, "users"), std::vector<std::string>{"c1/admin"});
        // The namespace is the downloaded one. Even the row with the user's own context gives
        // none, so there is no earlier choice to keep.
        EXPECT_EQ(text(config, {"contexts", 0, "context", "namespace"}), "default");
    }
}

// Puts YAML features that the merge itself has no use for through the round trip: aliases, block
// and flow style, a tag, text outside ASCII and a null. The parsed result is compared, so the
// layout may change as long as the meaning does not.
TEST(MergeKubeConfig, WritesTheRestOfTheTargetBackAsItReads) {
    // Two runs of 120 with a space between them make 241 characters. libyaml folds at about 80
    // columns by default and the space is where a fold could fall, yet the value has to read back
    // unchanged.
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
    EXPECT_EQ(names(config, "clusters"), (std::vector<std::string>{"a", "b", "c1"}));
    // Both clusters take their content from one anchored mapping. Reading the server through each
    // shows that neither lost it, whether the alias is written again or spelled out.
    EXPECT_EQ(text(config, {"clusters", 0, "cluster", "server"}), "https://shared.example");
    EXPECT_EQ(text(config, {"clusters", 1, "cluster", "server"}), "https://shared.example");
    EXPECT_EQ(text(config, {"defaults", "note"}), longText + " " + longText);
    // The second line stands two columns further in than the block, so those two spaces are
    // content and have to stay, like the last line break.
    EXPECT_EQ(text(config, {"x-script"}), "line one\n  indented line\n");
    // "!!binary" is short for this full tag. Without it the value would read as ordinary text; the
    // cast is there because libyaml keeps tags as unsigned chars.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(at(config, {"x-tagged"})->tag)), "tag:yaml.org,2002:binary");
    EXPECT_EQ(text(config, {"x-text"}), "héllo wörld ✓");
    // An empty value is a null, which differs from the empty text it would become if it were
    // written back in quotes.
    EXPECT_TRUE(kubeconfig::IsNull(at(config, {"x-empty"})));
    EXPECT_EQ(at(config, {"x-flow"})->data.mapping.style, YAML_FLOW_MAPPING_STYLE);
    EXPECT_EQ(text(config, {"x-flow", "b", 1}), "y");
}

// The CA file is embedded, while client-certificate, client-key and tokenFile stay paths. These
// have to be absolute because kubectl resolves a relative path against the directory of the file
// that holds it, and the merged file is in /k while the download is in /d/c1.
TEST(MergeKubeConfig, MakesEveryFileOfTheDownloadAbsolute) {
    // Absolute on this system ("/..." is not on Windows).
    const std::string absolute = platform::FromPath(std::filesystem::temp_directory_path() / "token");
    // Each field has another form of path: a bare name, a detour through sub/.., a leading ./ and
    // one that is absolute already. The last is in single quotes, where YAML takes a backslash as
    // it stands, so that a Windows path reads correctly.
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
    auto result = MergeKubeConfig({"", "/k/config"}, {withFiles, "/d/c1/c1.yml"}, C1Merge);
    ASSERT_TRUE(result) << result.error().message;
    const YamlDocument config = read(result->text);
    EXPECT_EQ(text(config, {"clusters", 0, "cluster", "certificate-authority-data"}),
              dataOf(platform::JoinPath({"/d/c1", "ca.pem"})));
    // Joined and shortened as well: the result is client.crt directly in /d/c1, without the detour
    // through sub.
    EXPECT_EQ(text(config, {"users", 0, "user", "client-certificate"}), platform::JoinPath({"/d/c1", "client.crt"}));
    EXPECT_EQ(text(config, {"users", 0, "user", "client-key"}), platform::JoinPath({"/d/c1", "client.key"}));
    EXPECT_EQ(text(config, {"users", 0, "user", "tokenFile"}), absolute);
    // current-context decides, although "first" comes earlier in the list.
    EXPECT_EQ(result->context, "second");
    // The user is named after the context made current, and both contexts use it.
    EXPECT_EQ(names(config, "users"), std::vector<std::string>{"second/u"});
    EXPECT_EQ(text(config, {"contexts", 0, "context", "user"}), "second/u");
    EXPECT_EQ(text(config, {"contexts", 1, "context", "user"}), "second/u");
}

// Two files go into each merge, so a refusal that did not name one would leave open which of them
// is broken. The rows put the fault sometimes in the target and sometimes in the download.
TEST(MergeKubeConfig, RefusesWhatIsNotAKubeconfigNamingTheFile) {
    const std::string deep = std::string(50'000, '[') + std::string(50'000, ']') + "\n";
    // Nine levels of nine aliases: a few hundred bytes that expand to 9^9 nodes.
    std::string aliasBomb = "x-a: &a [x, x, x, x, x, x, x, x, x]\n";
    // Adds x-b to x-i, each a list of nine aliases to the level before it. Subtracting 1 from the
    // letter gives the previous anchor, so level b is made of nine times *a, and the ninth item
    // closes the list where the others add a comma.
    for (char level = 'b'; level <= 'i'; ++level) {
        const std::string previous = "*" + std::string(1, static_cast<char>(level - 1));
        aliasBomb += std::string("x-") + level + ": &" + level + " [";
        for (int i = 0; i < 9; ++i) aliasBomb += previous + (i < 8 ? ", " : "]\n");
    }
    // Each level 600 deep, each holding the one before: shallow as written,
    // 1,800 deep when read.
    std::string deepThroughAliases = "a0: &a0 x\n";
    // No line passes the limit of 1000 by itself, so the refusal has to come from the check that
    // follows aliases. Level 2 is past the limit already, with 600 + 600.
    for (int level = 1; level <= 3; ++level) {
        deepThroughAliases += "a" + std::to_string(level) + ": &a" + std::to_string(level) + " " + std::string(600, '[') +
                              "*a" + std::to_string(level - 1) + std::string(600, ']') + "\n";
    }
    // One flat list of 260,001 values is just over the limit of 250,000 and has neither depth nor
    // aliases, so no other limit can be what refuses it.
    std::string manyValues = "a";
    for (int i = 0; i < 260'000; ++i) manyValues += ",a";
    // Puts the given cluster into the smallest download that also has a context, so that a row is
    // refused for its cluster and not for having no context.
    const auto withCluster = [](const std::string& cluster) {
        return "clusters:\n- name: c1\n  cluster: " + cluster + "\ncontexts: [{name: c1, context: {cluster: c1}}]\n";
    };
    // One of the two texts is at fault in each row, and wantFile tells which by its path.
    // wantReason needs to be only a part of the message, so a row can leave out a position or a
    // node count.
    struct Case {
        const char* name;
        std::string target;
        std::string download;
        const char* wantFile;
        const char* wantReason;
    };
    // In the deep nesting row the 1000th bracket stands at column 1003, behind the three
    // characters of "x: ", and with the mapping around it that makes 1001 levels. The token row
    // writes 0123 without quotes and is refused, while the shared download has it in quotes and
    // passes.
    const Case cases[] = {
        {"broken YAML", "clusters: [\n", Downloaded, "/home/u/.kube/config", "is not valid: while parsing a flow node, did not find expected node content at line 2, column 1"},
        {"a list", "- a\n- b\n", Downloaded, "/home/u/.kube/config", "its top level is not a mapping"},
        {"a scalar", "just text\n", Downloaded, "/home/u/.kube/config", "its top level is not a mapping"},
        {"clusters not a list", "clusters: 5\n", Downloaded, "/home/u/.kube/config", "\"clusters\" is not a list"},
        {"an entry not a mapping", "users: [a]\n", Downloaded, "/home/u/.kube/config",
         "an entry of \"users\" is not a mapping"},
        {"current-context a list", "current-context: [a]\n", Downloaded, "/home/u/.kube/config",
         "\"current-context\" is not a text"},
        {"download without context", "", "clusters: []\n", "/d/c1.yml", "it has no context"},
        {"download entry without name", "", "contexts:\n- context: {}\n", "/d/c1.yml",
         "an entry of \"contexts\" has no name"},
        // kubectl reads the last of a repeated key; the entries it uses would be lost.
        {"a repeated list", "clusters: []\nusers: []\nclusters: []\n", Downloaded, "/home/u/.kube/config",
         "\"clusters\" appears more than once at its top level"},
        {"a repeated list in the download", "", Downloaded + "contexts: []\n", "/d/c1.yml",
         "\"contexts\" appears more than once at its top level"},
        // Refused before libyaml takes quadratic time over it, or recursion
        // takes the stack.
        {"deep nesting", "x: " + deep, Downloaded, "/home/u/.kube/config",
         "it is nested deeper than 1000 levels at line 1, column 1003"},
        {"deep nesting in the download", "", Downloaded + "x-deep: " + deep, "/d/c1.yml",
         "it is nested deeper than 1000 levels at line"},
        {"deep through aliases", deepThroughAliases, Downloaded, "/home/u/.kube/config",
         "it is nested deeper than 1000 levels once its aliases are followed"},
        {"an alias bomb", aliasBomb, Downloaded, "/home/u/.kube/config",
         "nodes, more than kubectl reads"},
        {"an alias bomb in the download", "", Downloaded + aliasBomb, "/d/c1.yml",
         "nodes, more than kubectl reads"},
        {"an alias inside its own node", "x: &a [1, *a]\n", Downloaded, "/home/u/.kube/config",
         "an alias refers to a node that holds it"},
        // Types kubectl's loader refuses, which would break every context.
        {"a cluster that is a text", "", withCluster("oops"), "/d/c1.yml",
         "\"cluster\" of the clusters entry \"c1\" is not a mapping"},
        {"a server that is a list", "", withCluster("{server: [a, b]}"), "/d/c1.yml",
         "\"cluster.server\" of the clusters entry \"c1\" is not a text"},
        {"a server that is a number", "", withCluster("{server: 0x1F}"), "/d/c1.yml",
         "\"cluster.server\" of the clusters entry \"c1\" is not a text"},
        {"a switch that is a text", "", withCluster("{server: s, insecure-skip-tls-verify: \"yes\"}"), "/d/c1.yml",
         "\"cluster.insecure-skip-tls-verify\" of the clusters entry \"c1\" is not true or false"},
        {"a context whose user is a mapping", "",
         "contexts:\n- name: c1\n  context: {cluster: c1, user: {name: admin}}\n", "/d/c1.yml",
         "\"context.user\" of the contexts entry \"c1\" is not a text"},
        {"a token that reads as a number", "",
         "contexts: [{name: c1, context: {}}]\nusers:\n- name: admin\n  user: {token: 0123}\n", "/d/c1.yml",
         "\"user.token\" of the users entry \"admin\" is not a text"},
        {"exec arguments that are not texts", "",
         "contexts: [{name: c1, context: {}}]\nusers:\n- name: admin\n  user: {exec: {command: x, args: [a, [b]]}}\n",
         "/d/c1.yml", "\"user.exec.args\" of the users entry \"admin\" is not a list of texts"},
        {"extensions that are not a list", "", withCluster("{server: s, extensions: {a: b}}"), "/d/c1.yml",
         "\"cluster.extensions\" of the clusters entry \"c1\" is not a list"},
        // kubectl refuses a file with two entries of one name.
        {"two clusters entries of one name", "",
         "clusters: [{name: c1, cluster: {server: a}}, {name: c1, cluster: {server: b}}]\n"
         "contexts: [{name: c1, context: {cluster: c1}}]\n",
         "/d/c1.yml", "it has two entries of \"clusters\" named \"c1\""},
        {"two users of one name", "", Downloaded + "- name: admin\n  user: {token: other}\n", "/d/c1.yml",
         "it has two entries of \"users\" named \"admin\""},
        {"two contexts of one name", "",
         "contexts: [{name: c1, context: {}}, {name: c1, context: {namespace: x}}]\n", "/d/c1.yml",
         "it has two entries of \"contexts\" named \"c1\""},
        // What a merge key brings is read as if written in place.
        {"a merge key bringing a list as server", "", withCluster("{<<: {server: [a, b]}}"), "/d/c1.yml",
         "\"cluster.server\" of the clusters entry \"c1\" is not a text"},
        {"a merge key overridden, still wrong", "", withCluster("{server: s, <<: {server: [a, b]}}"), "/d/c1.yml",
         "\"cluster.server\" of the clusters entry \"c1\" is not a text"},
        {"a list of merge keys", "", withCluster("{<<: [{server: s}, {proxy-url: {a: b}}]}"), "/d/c1.yml",
         "\"cluster.proxy-url\" of the clusters entry \"c1\" is not a text"},
        {"a merge key bringing a text", "", withCluster("{<<: oops}"), "/d/c1.yml",
         "\"cluster\" of the clusters entry \"c1\" is not a mapping (what \"<<\" brings)"},
        {"a merge key bringing a section", "",
         "clusters:\n- name: c1\n  <<: {cluster: {server: 5}}\ncontexts: [{name: c1, context: {cluster: c1}}]\n",
         "/d/c1.yml", "\"cluster.server\" of the clusters entry \"c1\" is not a text"},
        // Two million empty values fit in 4 MB and would take 800 MB once loaded.
        {"too many values", "", "x: [" + manyValues + "]\n" + Downloaded, "/d/c1.yml",
         "it holds more than 250000 values, more than this reads (at line 1"},
        {"too many values in the target", "x: [" + manyValues + "]\n", Downloaded,
         "/home/u/.kube/config", "it holds more than 250000 values"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = MergeKubeConfig({c.target, "/home/u/.kube/config"}, {c.download, "/d/c1.yml"}, C1Merge);
        ASSERT_FALSE(result);
        // The file and the reason are matched apart, so the rows need not repeat the words that
        // stand between them.
        EXPECT_THAT(result.error().message, HasSubstr(std::string("The kubeconfig file ") + c.wantFile));
        EXPECT_THAT(result.error().message, HasSubstr(c.wantReason));
    }
}

// A downloaded context may use only the cluster and user the download
// holds: any other name would resolve to the entry of that name in the
// user's files, their own credentials or their own cluster.
TEST(MergeKubeConfig, RefusesAContextThatUsesEntriesItDoesNotHold) {
    // The target holds a cluster and a user under the very names that the refused rows refer to,
    // so such a reference would find something if the merge let it through.
    const std::string mine = R"(clusters: [{name: mine, cluster: {server: "https://mine.example"}}]
users: [{name: alice@example.com, user: {token: alices-own}}]
contexts: [{name: mine, context: {cluster: mine, user: alice@example.com}}]
)";
    // All that the download holds besides its context: the cluster "c1" and the user "admin". A
    // context may refer to these two or to none.
    const std::string held = "clusters: [{name: c1, cluster: {server: \"https://127.0.0.1:1\"}}]\n"
                             "users: [{name: admin, user: {token: t}}]\n";
    struct Case {
        const char* name;
        std::string context;
        const char* want;  // empty: merged
    };
    // In the row where the context overrides its merge key, the user that wins is "admin", which
    // the download holds, and the merge is refused all the same. A name counts wherever it is
    // given, not just where it would take effect.
    const Case cases[] = {
        {"both held", "{cluster: c1, user: admin}", ""},
        {"neither named", "{namespace: x}", ""},
        {"the user's own user", "{cluster: c1, user: alice@example.com}", "refers to a user \"alice@example.com\""},
        {"the user's own cluster", "{cluster: mine, user: admin}", "refers to a cluster \"mine\""},
        {"a user through a merge key", "{<<: {user: alice@example.com}, cluster: c1}",
         "refers to a user \"alice@example.com\""},
        {"a user a merge key brings and the context overrides", "{<<: {user: alice@example.com}, user: admin, cluster: c1}",
         "refers to a user \"alice@example.com\""},
        {"a user given twice", "{user: admin, user: alice@example.com, cluster: c1}",
         "refers to a user \"alice@example.com\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string download = held + "contexts: [{name: c1, context: " + c.context + "}]\n";
        auto result = MergeKubeConfig({mine, "/home/u/.kube/config"}, {download, "/d/c1.yml"}, C1Merge);
        // A row with an empty want has to merge. It leaves the loop body here, as the checks below
        // read an error that a successful result does not have.
        if (*c.want == '\0') {
            EXPECT_TRUE(result) << result.error().message;
            continue;
        }
        ASSERT_FALSE(result);
        // The message blames the download and names its context, unlike a clash, which speaks of
        // an entry in the user's kubeconfig file.
        EXPECT_THAT(result.error().message, HasSubstr("The downloaded configuration /d/c1.yml has a context \"c1\" that "));
        EXPECT_THAT(result.error().message, HasSubstr(c.want));
        EXPECT_THAT(result.error().message, HasSubstr("so nothing was changed"));
        // Also when asked to overwrite: the reference is the fault, not a clash.
        EXPECT_FALSE(MergeKubeConfig({mine, "/home/u/.kube/config"}, {download, "/d/c1.yml"}, C1Overwrite));
    }
}

// A merge key in a downloaded entry is written out as the fields it brings,
// so that its user is renamed and its files made absolute like any other.
TEST(MergeKubeConfig, WritesWhatAMergeKeyBringsInPlace) {
    // Has a merge key in three forms: an inline mapping in the cluster, a list of two mappings in
    // the user and an alias to a top-level mapping in the context.
    const std::string download = R"(defaults: &defaults {cluster: c1, user: admin}
clusters: [{name: c1, cluster: {<<: {certificate-authority: ca.pem, server: "https://old"}, server: "https://127.0.0.1:1"}}]
users: [{name: admin, user: {token: t, <<: [{token: u, username: x}, {token: v, password: pw}]}}]
contexts: [{name: c1, context: {<<: *defaults, namespace: team}}]
)";
    auto result = MergeKubeConfig({"", "/k/config"}, {download, "/d/c1/c1.yml"}, C1Merge);
    ASSERT_TRUE(result) << result.error().message;
    const YamlDocument config = read(result->text);
    // The user comes in through *defaults and is still renamed. Had the merge key been copied as
    // it was, the context would refer to "admin", a name the merged file does not have.
    EXPECT_EQ(text(config, {"contexts", 0, "context", "user"}), "c1/admin");
    EXPECT_EQ(text(config, {"contexts", 0, "context", "cluster"}), "c1");
    EXPECT_EQ(text(config, {"contexts", 0, "context", "namespace"}), "team");
    EXPECT_EQ(text(config, {"clusters", 0, "cluster", "certificate-authority-data"}),
              dataOf(platform::JoinPath({"/d/c1", "ca.pem"})));
    // As kubectl reads it: a later field wins, and of a list of merged
    // mappings the earlier one.
    EXPECT_EQ(text(config, {"clusters", 0, "cluster", "server"}), "https://127.0.0.1:1");
    // The token is given three times. The entry's own t stands before the merge key, so what the
    // key brings wins over it, and of u and v the first mapping's u is taken.
    EXPECT_EQ(text(config, {"users", 0, "user", "token"}), "u");
    // The first mapping has no password, so the second one's is used: a mapping further back still
    // fills in what the earlier ones leave out.
    EXPECT_EQ(text(config, {"users", 0, "user", "password"}), "pw");
    EXPECT_THAT(result->text, ::testing::Not(HasSubstr("<<")));
}

// kubectl reads every file of KUBECONFIG, and the first file's entry of a
// name wins: one of the user's in a later file would be shadowed by the
// merged one.
TEST(MergeKubeConfig, AnEntryInAnotherFileOfTheListIsAClash) {
    struct Case {
        const char* name;
        std::string other;
        const char* want;  // empty: merged
    };
    // The first three rows clash because the entry is unmarked or carries id-c2. The other four
    // merge: a mark with id-c1 means that what gets shadowed is this cluster's own earlier entry,
    // and another name or an empty file leaves nothing to shadow.
    const Case cases[] = {
        {"the user's context", "contexts: [{name: c1, context: {cluster: mine, user: me}}]\n",
         "already has a context entry named \"c1\""},
        {"the user's cluster", "clusters: [{name: c1, cluster: {server: \"https://mine.example\"}}]\n",
         "already has a cluster entry named \"c1\""},
        {"another cluster's user",
         "users: [{name: c1/admin, user: {token: x, extensions: [{name: pelorin-service, extension: {cluster-id: id-c2}}]}}]\n",
         "already has a user entry named \"c1/admin\""},
        {"this cluster's user", "users: [{name: c1/admin, user: {token: x, " + C1Mark + "}}]\n", ""},
        {"an entry of this cluster", "contexts: [{name: c1, context: {cluster: c1, " + C1Mark + "}}]\n", ""},
        {"other names", "contexts: [{name: c2, context: {}}]\n", ""},
        {"an empty file", "", ""},
    };
    // The target is empty, so a clash can only come from the other files.
    const kubeconfig::KubeConfigText target{"", "/k/first"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty file stands before the one that matters, so the merge has to look through the
        // whole list and name the right file.
        const kubeconfig::KubeConfigText others[] = {{"", "/k/empty"}, {c.other, "/k/second"}};
        auto result = MergeKubeConfig(target, Download, C1Merge, others);
        if (*c.want == '\0') {
            EXPECT_TRUE(result) << result.error().message;
            continue;
        }
        ASSERT_FALSE(result);
        // A position of 0 means that the message begins with this text. "(in KUBECONFIG)" tells
        // the user that the file named is not the one being merged into.
        EXPECT_EQ(result.error().message.find("The kubeconfig file /k/second (in KUBECONFIG) " + std::string(c.want)), 0u)
            << result.error().message;
        EXPECT_TRUE(MergeKubeConfig(target, Download, C1Overwrite, others)) << "--overwrite-existing merges";
    }
    // A file of the list that does not parse stops the merge as well: its entries cannot be
    // compared, so a clash in it would go unnoticed.
    const kubeconfig::KubeConfigText broken[] = {{"clusters: [\n", "/k/second"}};
    auto refused = MergeKubeConfig(target, Download, C1Merge, broken);
    ASSERT_FALSE(refused);
    EXPECT_THAT(refused.error().message, HasSubstr("The kubeconfig file /k/second is not valid"));
}

}  // namespace
