/*
 * Merges a downloaded kubeconfig into another one's text, removes one cluster's entries from a
 * text, or turns user entries into an exec command. Each operation loads the YAML library, parses
 * its input with shape checks, builds a new document through a Builder and returns it as text;
 * writing files is left to the caller. The merge checks everything and plans one EntryEdits per
 * downloaded entry before it builds a node. The mark it puts into each entry it writes carries the
 * cluster ID, by which later merges and removals recognise their own entries.
 */
#include "plugin/kubeconfig/kubeconfig_merge.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "plugin/kubeconfig/kubeconfig_schema.h"
#include "plugin/kubeconfig/yaml_document.h"
#include "plugin/kubeconfig/yaml_expansion.h"
#include "plugin/kubeconfig/yaml_merge_keys.h"
#include "sdk/common/encoding/base64.h"
#include "sdk/common/platform/files.h"
#include "sdk/common/platform/paths.h"

namespace kubeconfig {

namespace {

// The lists whose entries are handled one by one. Apart from current-context, a merge or a removal
// copies any other top-level key whole.
constexpr const char* NamedLists[] = {"clusters", "users", "contexts"};

// The section of an entry of each list, which is also what one is called in messages.
const char* sectionOf(std::string_view list) {
    // Any name other than the first two counts as contexts, so pass only names out of NamedLists.
    return list == "clusters" ? "cluster" : list == "users" ? "user" : "context";
}

// The extension that marks an entry as written by a merge of one cluster.
constexpr std::string_view MarkName = "pelorin-service";
// In a file, a marked context holds, in its "extensions" list, an item with the name
// "pelorin-service" and an "extension" mapping whose "cluster-id" is the ID. Changing either name
// would make entries that were merged earlier look foreign.
constexpr const char* MarkClusterID = "cluster-id";

// Relative file names kubectl reads from an entry, by the section that holds them.
constexpr const char* ClusterFiles[] = {"certificate-authority"};
constexpr const char* UserFiles[] = {"client-certificate", "client-key", "tokenFile"};
struct SectionFiles {
    const char* section;
    std::span<const char* const> keys;
};
// Contexts have no row because their fields name no files; the lookup in copySection then ends at
// std::end.
constexpr SectionFiles FileFields[] = {{"cluster", ClusterFiles}, {"user", UserFiles}};

// Builds the error as a Status; callers that return another Result type take its error() out and
// wrap it again.
Status invalid(const std::string& path, const std::string& reason) {
    return Fail("The kubeconfig file " + path + " is not valid: " + reason);
}

// Accepts null, so the result of a lookup can be passed in without a check.
bool isA(const yaml_node_t* node, yaml_node_type_t type) { return node != nullptr && node->type == type; }

// A key that is itself a mapping or a sequence does not match any name.
bool isKey(const yaml_node_t* key, std::string_view name) { return isA(key, YAML_SCALAR_NODE) && ScalarText(key) == name; }

// Absent, or present as null (`clusters:`).
bool isMissing(const yaml_node_t* node) { return node == nullptr || IsNull(node); }

// Does nothing for null or for a node that is not a sequence, so callers can pass a lookup result
// directly. In libyaml "top" points one past the last item in use, which makes it the end of the
// loop.
template <class Visit>
void forEachItem(const YamlDocument& document, const yaml_node_t* sequence, Visit visit) {
    if (!isA(sequence, YAML_SEQUENCE_NODE)) return;
    for (const yaml_node_item_t* item = sequence->data.sequence.items.start; item < sequence->data.sequence.items.top;
         ++item) {
        visit(document.Node(*item));
    }
}

// The value of a field as kubectl reads it, a merge key's included; null when there is none.
const yaml_node_t* fieldOf(const YamlDocument& document, const yaml_node_t* mapping, std::string_view key) {
    for (const YamlField& field : MergedFields(document, mapping)) {
        if (isKey(field.key, key)) return field.value;
    }
    return nullptr;
}

// The entry's name, or "" when it has none.
std::string nameOf(const YamlDocument& document, const yaml_node_t* entry) {
    const yaml_node_t* name = fieldOf(document, entry, "name");
    return std::string(isA(name, YAML_SCALAR_NODE) ? ScalarText(name) : "");
}

// A document whose top level and named lists have the shape kubectl reads.
Result<YamlDocument> parse(const KubeConfigText& file) {
    // Every operation here goes through this function, so the code after it may rely on the
    // checked shape: a root that is missing or a mapping, lists that are missing or sequences, and
    // entries that are mappings.
    Result<YamlDocument> parsed = YamlDocument::Parse(file.text);
    if (!parsed) return std::unexpected(invalid(file.path, parsed.error().message).error());
    const YamlDocument& document = *parsed;
    const yaml_node_t* root = document.Root();
    if (isMissing(root)) return parsed;  // an empty file is an empty mapping
    if (root->type != YAML_MAPPING_NODE) return std::unexpected(invalid(file.path, "its top level is not a mapping").error());
    for (const char* list : NamedLists) {
        const yaml_node_t* entries = document.Find(root, list);
        if (isMissing(entries)) continue;
        if (entries->type != YAML_SEQUENCE_NODE) {
            return std::unexpected(invalid(file.path, std::string("\"") + list + "\" is not a list").error());
        }
        // The visitor cannot stop the loop, so the flag gathers the verdict over all entries.
        bool allMappings = true;
        forEachItem(document, entries, [&](const yaml_node_t* entry) {
            allMappings = allMappings && isA(entry, YAML_MAPPING_NODE);
        });
        if (!allMappings) {
            return std::unexpected(
                invalid(file.path, std::string("an entry of \"") + list + "\" is not a mapping").error());
        }
    }
    const yaml_node_t* current = document.Find(root, "current-context");
    if (!isMissing(current) && current->type != YAML_SCALAR_NODE) {
        return std::unexpected(invalid(file.path, "\"current-context\" is not a text").error());
    }
    // kubectl reads the last of a repeated key, the merge would keep the
    // first: either way entries in use would be lost.
    for (const char* key : {"clusters", "users", "contexts", "current-context"}) {
        // Counts over the raw pairs, because a lookup by name gives one value and would hide the
        // repetition. Two "users:" blocks count 2 and the file is refused.
        int seen = 0;
        for (const yaml_node_pair_t* pair = root->data.mapping.pairs.start; pair < root->data.mapping.pairs.top; ++pair) {
            const yaml_node_t* name = document.Node(pair->key);
            seen += isA(name, YAML_SCALAR_NODE) && ScalarText(name) == key ? 1 : 0;
        }
        if (seen > 1) {
            return std::unexpected(
                invalid(file.path, std::string("\"") + key + "\" appears more than once at its top level").error());
        }
    }
    // Comes last, so errors in the shape are reported first; a document that fails it does not
    // reach a caller.
    if (Status expands = CheckAliasExpansion(document); !expands) {
        return std::unexpected(invalid(file.path, expands.error().message).error());
    }
    return parsed;
}

// The cluster ID in the mark of an entry; empty for an entry without one.
std::string markOf(const YamlDocument& document, const yaml_node_t* entry, std::string_view list) {
    // For an entry of "contexts" the path is context, extensions, the item with the mark's name,
    // extension, cluster-id. If several items carry that name, the last one counts. An unmarked
    // entry gives "", so callers must not compare the result with an empty cluster ID.
    std::string id;
    forEachItem(document, document.Find(document.Find(entry, sectionOf(list)), "extensions"),
                [&](const yaml_node_t* item) {
                    if (ScalarText(document.Find(item, "name")) == MarkName) {
                        id = ScalarText(document.Find(document.Find(item, "extension"), MarkClusterID));
                    }
                });
    return id;
}

// Builds the merged document out of nodes of the two parsed ones. Each
// source node is copied once, so a node reached twice (through an alias)
// stays one node, written with an anchor.
class Builder {
public:
    // Keeps a reference to the output document, which must outlive the builder.
    explicit Builder(YamlDocument& out) : out_(out) {}

    // The node must not be null. Copies are remembered by the node's address, so the source
    // documents have to stay alive and unchanged as long as the builder is in use; otherwise an
    // address could come to mean another node.
    yaml_node_item_t Copy(const YamlDocument& from, const yaml_node_t* node) {
        if (auto known = copies_.find(node); known != copies_.end()) return known->second;
        const char* tag = reinterpret_cast<const char*>(node->tag);
        yaml_node_item_t id = 0;
        switch (node->type) {
        case YAML_SCALAR_NODE:
            id = check(out_.AddScalar(ScalarText(node), node->data.scalar.style, tag));
            copies_[node] = id;
            break;
        case YAML_SEQUENCE_NODE:
            id = check(out_.AddSequence(node->data.sequence.style, tag));
            // Recorded before the children are copied: a node that contains itself through an
            // alias then finds its own copy instead of recursing without end. The mapping case
            // below does the same.
            copies_[node] = id;
            forEachItem(from, node, [&](const yaml_node_t* item) { AppendItem(id, Copy(from, item)); });
            break;
        case YAML_MAPPING_NODE:
            id = check(out_.AddMapping(node->data.mapping.style, tag));
            copies_[node] = id;
            for (const yaml_node_pair_t* pair = node->data.mapping.pairs.start; pair < node->data.mapping.pairs.top;
                 ++pair) {
                // The key is copied in a statement of its own because C++ does not fix the order
                // in which arguments are evaluated. This way its nodes are created before those of
                // the value.
                const yaml_node_item_t key = Copy(from, from.Node(pair->key));
                AppendPair(id, key, Copy(from, from.Node(pair->value)));
            }
            break;
        case YAML_NO_NODE:
            // Keeps the pair or item in place as an empty plain scalar, which YAML reads as null.
            id = check(out_.AddScalar("", YAML_PLAIN_SCALAR_STYLE));
            break;
        }
        return id;
    }

    // Text written back quoted: plain, a value such as "123" or "yes"
    // would read as a number or a boolean, not as the text kubectl expects.
    yaml_node_item_t Quoted(std::string_view text) {
        return check(out_.AddScalar(text, YAML_DOUBLE_QUOTED_SCALAR_STYLE));
    }
    // For keys and fixed words of this code. Text from a caller or a file belongs in Quoted, as
    // its type could change when read back.
    yaml_node_item_t Plain(std::string_view text) { return check(out_.AddScalar(text, YAML_PLAIN_SCALAR_STYLE)); }
    yaml_node_item_t Sequence() { return check(out_.AddSequence(YAML_BLOCK_SEQUENCE_STYLE)); }
    yaml_node_item_t Mapping() { return check(out_.AddMapping(YAML_BLOCK_MAPPING_STYLE)); }
    void AppendItem(yaml_node_item_t sequence, yaml_node_item_t item) {
        // Failures are collected in failed_ instead of being returned, so that calls can be
        // nested. The caller must ask Failed() before it uses the result. After the first failure
        // no further append is tried.
        failed_ = failed_ || !out_.AppendItem(sequence, item);
    }
    void AppendPair(yaml_node_item_t mapping, yaml_node_item_t key, yaml_node_item_t value) {
        failed_ = failed_ || !out_.AppendPair(mapping, key, value);
    }

    // libyaml refuses only text that is not UTF-8, or when out of memory.
    bool Failed() const { return failed_; }

private:
    yaml_node_item_t check(yaml_node_item_t id) {
        // libyaml numbers nodes from 1 and returns 0 when one could not be added.
        failed_ = failed_ || id == 0;
        return id;
    }

    YamlDocument& out_;
    // One map serves both source documents, since the nodes of two living documents have different
    // addresses.
    std::map<const yaml_node_t*, yaml_node_item_t> copies_;
    bool failed_ = false;
};

// How a downloaded entry changes on its way into the target.
struct EntryEdits {
    std::string name;
    std::string list;
    std::string clusterID;
    // The two maps and the exec command are borrowed from MergeKubeConfig and its options, so an
    // EntryEdits must not outlive that call.
    const std::map<std::string, std::string>* users;     // the downloaded user names and their new ones
    const std::map<std::string, std::string>* clusters;  // the downloaded cluster names that change, and their new ones
    // The namespace found in the target's own entry for this context. It is set for contexts only
    // and wins over the downloaded one.
    std::optional<std::string> keptNamespace;
    const ExecCredentialCommand* exec = nullptr;  // a user section written as this command
    std::optional<std::string> caData;  // a cluster's CA file, in place of its name; none: the name is dropped
};

// The "exec" mapping of a user section, as kubectl's exec credential
// plug-ins expect it: never asking on the terminal, since kubectl may run
// it from a script.
yaml_node_item_t execSection(Builder& builder, const ExecCredentialCommand& exec) {
    const yaml_node_item_t mapping = builder.Mapping();
    builder.AppendPair(mapping, builder.Plain("apiVersion"), builder.Plain("client.authentication.k8s.io/v1"));
    builder.AppendPair(mapping, builder.Plain("command"), builder.Quoted(exec.command));
    const yaml_node_item_t args = builder.Sequence();
    // The list is written even when there are no arguments, as an empty sequence.
    for (const std::string& arg : exec.args) builder.AppendItem(args, builder.Quoted(arg));
    builder.AppendPair(mapping, builder.Plain("args"), args);
    builder.AppendPair(mapping, builder.Plain("interactiveMode"), builder.Plain("Never"));
    // Plain on purpose: quoted, it would be a text, and the field is a boolean.
    builder.AppendPair(mapping, builder.Plain("provideClusterInfo"), builder.Plain("false"));
    builder.AppendPair(mapping, builder.Plain("installHint"), builder.Quoted(exec.installHint));
    return mapping;
}

// The extensions of a section with the mark of this merge in place of any
// earlier one.
yaml_node_item_t extensionsWithMark(Builder& builder, const YamlDocument& from, const yaml_node_t* extensions,
                                    const std::string& clusterID) {
    // A new list instead of a copy, because an earlier mark has to be left out. Other items keep
    // their order and the mark comes last; with no extensions at all the list holds just the mark.
    const yaml_node_item_t list = builder.Sequence();
    forEachItem(from, extensions, [&](const yaml_node_t* item) {
        if (ScalarText(from.Find(item, "name")) != MarkName) builder.AppendItem(list, builder.Copy(from, item));
    });
    const yaml_node_item_t mark = builder.Mapping();
    builder.AppendPair(mark, builder.Plain("name"), builder.Quoted(MarkName));
    const yaml_node_item_t extension = builder.Mapping();
    builder.AppendPair(extension, builder.Plain(MarkClusterID), builder.Quoted(clusterID));
    builder.AppendPair(mark, builder.Plain("extension"), extension);
    builder.AppendItem(list, mark);
    return list;
}

// The section of a downloaded entry as it goes into the target: relative
// file names made absolute, since kubectl resolves one against the folder
// of the file that holds it; a context's user renamed; the mark added.
yaml_node_item_t copySection(Builder& builder, const YamlDocument& from, const yaml_node_t* value,
                             const std::string& folder, const EntryEdits& edits) {
    const std::string_view section = sectionOf(edits.list);
    const auto fields = std::find_if(std::begin(FileFields), std::end(FileFields),
                                     [&](const SectionFiles& f) { return section == f.section; });
    const yaml_node_item_t copied = builder.Mapping();
    // Held back until the loop is over, so that the list is written exactly once, with the mark,
    // whether or not the section had one.
    const yaml_node_t* extensions = nullptr;
    bool namespaceWritten = false;
    const bool asExec = section == "user" && edits.exec != nullptr;
    // Written ahead of the loop, which from then on only looks for the extensions and drops the
    // other fields of the user.
    if (asExec) builder.AppendPair(copied, builder.Plain("exec"), execSection(builder, *edits.exec));
    // Merge keys are written out as the fields they bring, so that those
    // are renamed and made absolute like any other.
    for (const YamlField& field : MergedFields(from, value)) {
        const yaml_node_t* name = field.key;
        const yaml_node_t* file = field.value;
        const std::string_view key = isA(name, YAML_SCALAR_NODE) ? ScalarText(name) : "";
        if (key == "extensions") {
            extensions = file;
            continue;
        }
        // The command stands for every other way of signing in: kubectl
        // refuses a user with two.
        if (asExec) continue;
        const std::string text(ScalarText(file));
        // The CA goes into the entry: a path into the downloaded folder
        // breaks once the file is copied elsewhere or the folder is cleaned.
        if (section == "cluster" && key == "certificate-authority") {
            // Without data the field is dropped. That is the case when the entry already holds
            // certificate-authority-data, which is copied below like other fields, or when no
            // usable file name was given.
            if (edits.caData) {
                builder.AppendPair(copied, builder.Plain("certificate-authority-data"), builder.Quoted(*edits.caData));
            }
            continue;
        }
        const bool isFile = fields != std::end(FileFields) && isA(file, YAML_SCALAR_NODE) &&
                            std::any_of(fields->keys.begin(), fields->keys.end(), [&](const char* k) { return key == k; });
        yaml_node_item_t written = 0;
        // With the folder /k/c1, "client.pem" becomes "/k/c1/client.pem". An absolute or empty
        // name falls through to a plain copy.
        if (isFile && !text.empty() && !platform::ToPath(text).is_absolute()) {
            written = builder.Quoted(platform::JoinPath({folder, text}));
        } else if (section == "context" && key == "user" && edits.users->contains(text)) {
            // The entries in the users list are renamed by the same map, so the context goes on
            // pointing at its own user.
            written = builder.Quoted(edits.users->at(text));
        } else if (section == "context" && key == "cluster" && edits.clusters->contains(text)) {
            written = builder.Quoted(edits.clusters->at(text));
        } else if (section == "context" && key == "namespace" && edits.keptNamespace) {
            // Takes the place of the downloaded value; the flag stops the field from being added a
            // second time after the loop.
            written = builder.Quoted(*edits.keptNamespace);
            namespaceWritten = true;
        } else {
            written = builder.Copy(from, file);
        }
        builder.AppendPair(copied, builder.Copy(from, name), written);
    }
    // The downloaded context had no namespace to replace, so the kept one is added here.
    if (edits.keptNamespace && !namespaceWritten) {
        builder.AppendPair(copied, builder.Plain("namespace"), builder.Quoted(*edits.keptNamespace));
    }
    builder.AppendPair(copied, builder.Plain("extensions"), extensionsWithMark(builder, from, extensions, edits.clusterID));
    return copied;
}

yaml_node_item_t copyEntry(Builder& builder, const YamlDocument& from, const yaml_node_t* entry,
                           const std::string& folder, const EntryEdits& edits) {
    // Rebuilds the entry from its merged fields: the name comes from the plan, the section goes
    // through copySection, and other fields are copied unchanged.
    const yaml_node_item_t copied = builder.Mapping();
    const char* section = sectionOf(edits.list);
    bool sectionWritten = false;
    for (const YamlField& field : MergedFields(from, entry)) {
        const yaml_node_t* key = field.key;
        const yaml_node_t* value = field.value;
        if (isKey(key, "name")) {
            builder.AppendPair(copied, builder.Copy(from, key), builder.Quoted(edits.name));
        } else if (isKey(key, section)) {
            builder.AppendPair(copied, builder.Copy(from, key), copySection(builder, from, value, folder, edits));
            sectionWritten = true;
        } else {
            builder.AppendPair(copied, builder.Copy(from, key), builder.Copy(from, value));
        }
    }
    // An entry without a section still gets one, because the mark lives inside it; without the
    // mark a later removal would not find the entry.
    if (!sectionWritten) {
        builder.AppendPair(copied, builder.Plain(section), copySection(builder, from, nullptr, folder, edits));
    }
    return copied;
}

// Every cluster and user a downloaded context names must be one the merge
// writes: otherwise, merged, the context would use the entry of that name
// already in the user's files, such as the user's own credentials sent to
// the download's server.
Status checkReferences(const YamlDocument& from, std::map<std::string, std::vector<const yaml_node_t*>>& entries,
                       const std::string& path) {
    // Indexing the map adds an empty list for a name it lacks, which is why it is not passed as
    // const. A list the download does not have then simply holds no names.
    for (const yaml_node_t* context : entries["contexts"]) {
        // Each value of a field counts, also one a merge key brings and the
        // context overrides: which one a reader takes is not for this to guess.
        std::vector<YamlField> fields;
        // A lambda cannot name itself, so it is handed in as "self" to recurse. The value of a
        // merge key is a mapping or a list of mappings, and either may contain further merge keys;
        // the check on entry ends the recursion at anything else.
        const auto collect = [&](const auto& self, const yaml_node_t* mapping) -> void {
            if (!isA(mapping, YAML_MAPPING_NODE)) return;
            for (const yaml_node_pair_t* pair = mapping->data.mapping.pairs.start; pair < mapping->data.mapping.pairs.top;
                 ++pair) {
                const yaml_node_t* key = from.Node(pair->key);
                const yaml_node_t* value = from.Node(pair->value);
                if (!IsMergeKey(key)) {
                    fields.push_back({key, value});
                } else if (isA(value, YAML_SEQUENCE_NODE)) {
                    forEachItem(from, value, [&](const yaml_node_t* item) { self(self, item); });
                } else {
                    self(self, value);
                }
            }
        };
        for (const YamlField& section : MergedFields(from, context)) {
            if (isKey(section.key, "context")) collect(collect, section.value);
        }
        for (const YamlField& field : fields) {
            for (const char* list : {"clusters", "users"}) {
                // A field that is absent or null refers to nothing, so it passes.
                if (!isKey(field.key, sectionOf(list)) || isMissing(field.value)) continue;
                const std::string name(ScalarText(field.value));
                const auto& held = entries[list];
                // Compares the downloaded names as they stand, before any renaming. A context with
                // the user "admin" fails if the download's users list holds only "dev".
                if (std::any_of(held.begin(), held.end(), [&](const yaml_node_t* e) { return nameOf(from, e) == name; })) {
                    continue;
                }
                return Fail("The downloaded configuration " + path + " has a context \"" + nameOf(from, context) +
                            "\" that refers to a " + sectionOf(list) + " \"" + name +
                            "\" it does not hold, so nothing was changed: merged, the context would use the " +
                            sectionOf(list) + " of that name in your kubeconfig.");
            }
        }
    }
    return {};
}

// The reader used when the options bring none. It turns the file error into the common error type,
// so that both readers give the same kind of result.
Result<std::string> readFromDisk(const std::string& path) {
    platform::FileResult<std::string> text = platform::ReadFile(path);
    if (!text) return Fail(text.error().message);
    return std::move(*text);
}

// A downloaded entry already built in the output document, with its name in the target kept beside
// it for the comparison in mergeList.
struct Incoming {
    std::string name;
    yaml_node_item_t node;
};

// The target's entries in their order, each one of the same name as a
// downloaded entry replaced by it (later ones of that name dropped), and
// the other downloaded entries after them.
yaml_node_item_t mergeList(Builder& builder, const YamlDocument& target, const yaml_node_t* existing,
                           const std::vector<Incoming>& incoming) {
    // With the target entries a, b, a and the incoming a', c', the result is a', b, c': the first
    // a is replaced in place, the second dropped, and c' added at the end.
    const yaml_node_item_t merged = builder.Sequence();
    std::vector<bool> placed(incoming.size(), false);
    forEachItem(target, existing, [&](const yaml_node_t* entry) {
        const std::string name = nameOf(target, entry);
        const auto replacement = std::find_if(incoming.begin(), incoming.end(),
                                              [&](const Incoming& in) { return in.name == name; });
        if (replacement == incoming.end()) {
            builder.AppendItem(merged, builder.Copy(target, entry));
        } else if (const std::size_t i = replacement - incoming.begin(); !placed[i]) {
            builder.AppendItem(merged, replacement->node);
            placed[i] = true;
        }
    });
    for (std::size_t i = 0; i < incoming.size(); ++i) {
        if (!placed[i]) builder.AppendItem(merged, incoming[i].node);
    }
    return merged;
}

}  // namespace

// Works in stages: parse both texts, check the downloaded entries, settle the new names, read the
// CA files, parse the further files, look for clashes, and only then build the output. An error at
// any stage returns without a text, so the caller has nothing to write. The texts in alsoRead
// serve only to find entries of the same name, yet each must be valid or the merge fails.
Result<MergedKubeConfig> MergeKubeConfig(const KubeConfigText& target, const KubeConfigText& downloaded,
                                         const MergeOptions& options, std::span<const KubeConfigText> alsoRead) {
    // Loaded here first, so that a missing library is not taken for a broken file.
    if (Result<const YamlLibrary*> lib = LoadYamlLibrary(); !lib) {
        return Fail("Unable to merge into the kubeconfig file " + target.path + ": " + lib.error().message);
    }
    Result<YamlDocument> into = parse(target);
    if (!into) return std::unexpected(into.error());
    Result<YamlDocument> from = parse(downloaded);
    if (!from) return std::unexpected(from.error());
    Result<YamlDocument> out = YamlDocument::empty();
    if (!out) return std::unexpected(out.error());

    // The downloaded entries by list, checked as kubectl will read them.
    std::map<std::string, std::vector<const yaml_node_t*>> entries;
    // The names in the order of the download; the first one is the fallback for the current
    // context.
    std::vector<std::string> contexts;
    for (const char* list : NamedLists) {
        // Holds the first error found. The visitor cannot end the loop, so it returns at once for
        // the entries after it.
        std::optional<Error> wrong;
        forEachItem(*from, from->Find(from->Root(), list), [&](const yaml_node_t* entry) {
            if (wrong) return;
            const std::string name = nameOf(*from, entry);
            const auto& seen = entries[list];
            if (name.empty()) {
                wrong = invalid(downloaded.path, "an entry of \"" + std::string(list) + "\" has no name").error();
            } else if (std::any_of(seen.begin(), seen.end(), [&](const yaml_node_t* e) { return nameOf(*from, e) == name; })) {
                // kubectl refuses a file with two entries of one name.
                wrong = invalid(downloaded.path,
                                "it has two entries of \"" + std::string(list) + "\" named \"" + name + "\"")
                            .error();
            } else if (Status typed = CheckKubeConfigEntry(*from, entry, list); !typed) {
                wrong = invalid(downloaded.path, typed.error().message).error();
            }
            entries[list].push_back(entry);
            if (std::strcmp(list, "contexts") == 0) contexts.push_back(name);
        });
        if (wrong) return std::unexpected(*wrong);
    }
    if (contexts.empty()) return std::unexpected(invalid(downloaded.path, "it has no context").error());
    std::string downloadedContext(ScalarText(from->Find(from->Root(), "current-context")));
    const auto chosen = std::find(contexts.begin(), contexts.end(), downloadedContext);
    // A current-context that is empty or names no context in the list gives way to the first
    // context.
    if (chosen == contexts.end()) downloadedContext = contexts.front();
    // Has to see the names of the download, so it uses the parsed entries and not the renamed ones
    // worked out below.
    if (Status held = checkReferences(*from, entries, downloaded.path); !held) return std::unexpected(held.error());

    // A chosen name is the context's and that of the cluster it uses, so
    // that the entries of one merge are known by one name.
    const std::string context = options.contextName.empty() ? downloadedContext : options.contextName;
    std::map<std::string, std::string> renamedContexts;
    std::map<std::string, std::string> renamedClusters;
    // With the name "dev" and a download whose current context "c1" uses the cluster "k1", both
    // "c1" and "k1" become "dev". Other contexts and clusters keep their names, and without a
    // chosen name both maps stay empty.
    if (!options.contextName.empty()) {
        renamedContexts[downloadedContext] = context;
        for (const yaml_node_t* entry : entries["contexts"]) {
            if (nameOf(*from, entry) != downloadedContext) continue;
            const yaml_node_t* cluster = fieldOf(*from, fieldOf(*from, entry, "context"), "cluster");
            if (IsYamlText(cluster)) renamedClusters[std::string(ScalarText(cluster))] = context;
        }
    }
    std::map<std::string, std::string> users;
    // Every user gets the context as a prefix: "admin" under the context "prod" becomes
    // "prod/admin". Downloads that all call their user "admin" can then sit side by side in one
    // file, as long as their contexts differ.
    for (const yaml_node_t* entry : entries["users"]) users[nameOf(*from, entry)] = context + "/" + nameOf(*from, entry);

    // Each cluster's CA, read now: a file the download names but does not
    // hold fails the merge before anything is written.
    const std::string folder = platform::FromPath(platform::ToPath(downloaded.path).parent_path());
    std::vector<std::optional<std::string>> caData;
    for (const yaml_node_t* entry : entries["clusters"]) {
        const yaml_node_t* section = fieldOf(*from, entry, "cluster");
        const yaml_node_t* data = fieldOf(*from, section, "certificate-authority-data");
        const yaml_node_t* file = fieldOf(*from, section, "certificate-authority");
        // A slot is added for each cluster before any of them is skipped, so that the index stays
        // that of the entry; the planning below looks the data up by it.
        caData.emplace_back();
        // Nothing is read when the entry already holds the data itself, or names no file.
        if ((IsYamlText(data) && !ScalarText(data).empty()) || !IsYamlText(file) || ScalarText(file).empty()) continue;
        const std::string named(ScalarText(file));
        const std::string path =
            platform::ToPath(named).is_absolute() ? named : platform::JoinPath({folder, named});
        // A reader given in the options takes the place of the disk, and it receives the path
        // after it was joined with the folder.
        Result<std::string> pem = options.readFile ? options.readFile(path) : readFromDisk(path);
        if (!pem) {
            return Fail("The downloaded configuration " + downloaded.path + " names the certificate authority file " +
                        path + ", which it does not hold, so nothing was changed: " + pem.error().message);
        }
        // The field certificate-authority-data holds the file's bytes in base64.
        caData.back() = encoding::Base64Encode(*pem);
    }

    std::vector<Result<YamlDocument>> others;
    for (const KubeConfigText& other : alsoRead) {
        // Stored at the same index as its text in alsoRead, which gives the path for the clash
        // message below.
        others.push_back(parse(other));
        if (!others.back()) return std::unexpected(others.back().error());
    }

    // Each entry's name in the target, and what the target holds under it:
    // only this cluster's own entries are replaced without being asked.
    const yaml_node_t* targetRoot = into->Root();
    std::map<std::string, std::vector<EntryEdits>> edits;
    for (const char* list : NamedLists) {
        // One edit is added per entry, in the same order, so that edits[list][i] belongs to
        // entries[list][i] when the output is built.
        for (const yaml_node_t* entry : entries[list]) {
            const std::string original = nameOf(*from, entry);
            const std::map<std::string, std::string>& names = std::strcmp(list, "users") == 0      ? users
                                                              : std::strcmp(list, "clusters") == 0 ? renamedClusters
                                                                                                   : renamedContexts;
            // The number of edits so far is the index of the current entry, which picks its CA
            // data. The values are given by position, so a change to the fields of EntryEdits has
            // to be followed here.
            EntryEdits edit{names.contains(original) ? names.at(original) : original,
                            list,
                            options.clusterID,
                            &users,
                            &renamedClusters,
                            std::nullopt,
                            options.exec ? &*options.exec : nullptr,
                            std::strcmp(list, "clusters") == 0 ? caData[edits[list].size()] : std::nullopt};
            std::optional<Error> clash;
            forEachItem(*into, into->Find(targetRoot, list), [&](const yaml_node_t* existing) {
                if (clash || nameOf(*into, existing) != edit.name) return;
                // An empty cluster ID makes no entry ours, since an unmarked entry has an empty
                // mark as well.
                const bool ours = !options.clusterID.empty() && markOf(*into, existing, list) == options.clusterID;
                if (!ours && !options.overwriteExisting) {
                    clash = Fail("The kubeconfig file " + target.path + " already has a " + sectionOf(list) +
                                 " entry named \"" + edit.name +
                                 "\" that was not merged from this cluster, so nothing was changed. Use "
                                 "--overwrite-existing to replace it.")
                                .error();
                }
                // Only an entry of "contexts" has this section; for the other lists the lookup
                // finds nothing.
                const yaml_node_t* chosen = into->Find(into->Find(existing, "context"), "namespace");
                // Keeps a namespace the user has set since the last merge: if the target says
                // "team-a" and the download "default", the result is "team-a". An entry that is
                // not ours does not pass its namespace on, even when it may be overwritten.
                if (ours && std::strcmp(list, "contexts") == 0 && !edit.keptNamespace && IsYamlText(chosen)) {
                    edit.keptNamespace = std::string(ScalarText(chosen));
                }
            });
            if (clash) return std::unexpected(*clash);
            // The further files are not changed, so replacing is not the question there; a clash
            // means that the merged entry would hide theirs. With overwriteExisting the loop does
            // not run at all.
            for (std::size_t i = 0; i < others.size() && !options.overwriteExisting; ++i) {
                const YamlDocument& other = *others[i];
                forEachItem(other, other.Find(other.Root(), list), [&](const yaml_node_t* existing) {
                    if (clash || nameOf(other, existing) != edit.name) return;
                    if (!options.clusterID.empty() && markOf(other, existing, list) == options.clusterID) return;
                    clash = Fail("The kubeconfig file " + alsoRead[i].path + " (in KUBECONFIG) already has a " +
                                 sectionOf(list) + " entry named \"" + edit.name +
                                 "\" that was not merged from this cluster, so nothing was changed: kubectl would "
                                 "use the merged one in its place. Use --overwrite-existing to merge anyway.")
                                .error();
                });
            }
            if (clash) return std::unexpected(*clash);
            edits[list].push_back(std::move(edit));
        }
    }

    Builder builder(*out);
    // libyaml takes the first node added to a document as its root, so this mapping must be
    // created before any other node.
    const yaml_node_item_t root = builder.Mapping();
    std::map<std::string, std::vector<Incoming>> incoming;
    for (const char* list : NamedLists) {
        for (std::size_t i = 0; i < entries[list].size(); ++i) {
            const EntryEdits& edit = edits[list][i];
            // The entries are built ahead of the lists, so mergeList only has to place finished
            // nodes.
            incoming[list].push_back({edit.name, copyEntry(builder, *from, entries[list][i], folder, edit)});
        }
    }

    // The target's keys in their order, the merged lists and the current
    // context in place of their own; those it lacks come after them.
    const bool targetEmpty = !isA(targetRoot, YAML_MAPPING_NODE) ||
                             targetRoot->data.mapping.pairs.start == targetRoot->data.mapping.pairs.top;
    // Only an empty target gets these two fields; otherwise the target's own are copied along with
    // its other keys, or stay absent.
    if (targetEmpty) {
        builder.AppendPair(root, builder.Plain("apiVersion"), builder.Plain("v1"));
        builder.AppendPair(root, builder.Plain("kind"), builder.Plain("Config"));
    }
    // The merged keys already in the output. It keeps the pass over the target and the one that
    // adds missing keys from writing a key twice.
    std::vector<std::string> written;
    const auto isWritten = [&](std::string_view key) {
        return std::find(written.begin(), written.end(), key) != written.end();
    };
    const auto writeMerged = [&](const std::string& key, yaml_node_item_t keyNode) {
        written.push_back(key);
        const yaml_node_item_t value =
            key == "current-context" ? builder.Quoted(context)
                                     : mergeList(builder, *into, into->Find(targetRoot, key), incoming[key]);
        builder.AppendPair(root, keyNode, value);
    };
    // With switchContext off, an existing current-context is copied like any other key, and the
    // last loop does not add a missing one.
    const auto keepsItsValue = [&](const yaml_node_t* key) {
        return !options.switchContext && isKey(key, "current-context");
    };
    if (!targetEmpty) {
        for (const yaml_node_pair_t* pair = targetRoot->data.mapping.pairs.start;
             pair < targetRoot->data.mapping.pairs.top; ++pair) {
            const yaml_node_t* key = into->Node(pair->key);
            const bool merged = std::any_of(std::begin(NamedLists), std::end(NamedLists),
                                            [&](const char* list) { return isKey(key, list); }) ||
                                (isKey(key, "current-context") && !keepsItsValue(key));
            if (merged) {
                // A repeated key keeps its first place only.
                if (!isWritten(ScalarText(key))) writeMerged(std::string(ScalarText(key)), builder.Copy(*into, key));
            } else {
                // Keys the merge knows nothing about, such as "preferences", keep their place and
                // value.
                builder.AppendPair(root, builder.Copy(*into, key), builder.Copy(*into, into->Node(pair->value)));
            }
        }
    }
    for (const char* key : {"clusters", "users", "contexts", "current-context"}) {
        const bool left = !options.switchContext && std::strcmp(key, "current-context") == 0;
        // Reached for the keys the target did not have. With an empty target that is all of them,
        // in the order given here.
        if (!isWritten(key) && !left) writeMerged(key, builder.Plain(key));
    }

    // The one place where failures from all the builder calls above come to light, so it must stay
    // ahead of Write.
    if (builder.Failed()) return Fail("Unable to write the kubeconfig file " + target.path + ": its text is not UTF-8");
    Result<std::string> text = out->Write();
    if (!text) return Fail("Unable to write the kubeconfig file " + target.path + ": " + text.error().message);
    return MergedKubeConfig{std::move(*text), context};
}

// Goes over the entries twice: first to count the marked ones and note the removed contexts, then
// to build a text without them. The second pass needs the full list of removed contexts, as
// current-context may come before the contexts in the file.
Result<PrunedKubeConfig> RemoveClusterEntries(const KubeConfigText& file, const std::string& clusterID) {
    if (Result<const YamlLibrary*> lib = LoadYamlLibrary(); !lib) {
        return Fail("Unable to change the kubeconfig file " + file.path + ": " + lib.error().message);
    }
    Result<YamlDocument> from = parse(file);
    if (!from) return std::unexpected(from.error());
    // Starts with the text as it was given, so a return without a removal hands it back byte for
    // byte, comments included.
    PrunedKubeConfig pruned{file.text, 0, ""};
    const yaml_node_t* root = from->Root();
    // An empty ID would equal the mark of every unmarked entry and remove them all, so it removes
    // nothing.
    if (clusterID.empty() || !isA(root, YAML_MAPPING_NODE)) return pruned;

    std::vector<std::string> removedContexts;
    const auto removes = [&](const yaml_node_t* entry, std::string_view list) {
        return markOf(*from, entry, list) == clusterID;
    };
    for (const char* list : NamedLists) {
        forEachItem(*from, from->Find(root, list), [&](const yaml_node_t* entry) {
            if (!removes(entry, list)) return;
            ++pruned.removed;
            if (std::strcmp(list, "contexts") == 0) removedContexts.push_back(nameOf(*from, entry));
        });
    }
    if (pruned.removed == 0) return pruned;

    Result<YamlDocument> out = YamlDocument::empty();
    if (!out) return std::unexpected(out.error());
    Builder builder(*out);
    // The root of the output, so it is created before the other nodes.
    const yaml_node_item_t copied = builder.Mapping();
    for (const yaml_node_pair_t* pair = root->data.mapping.pairs.start; pair < root->data.mapping.pairs.top; ++pair) {
        const yaml_node_t* key = from->Node(pair->key);
        const yaml_node_t* value = from->Node(pair->value);
        const char* const* list = std::find_if(std::begin(NamedLists), std::end(NamedLists),
                                               [&](const char* l) { return isKey(key, l); });
        // A list that is present but null has no entries to leave out and takes the plain copy at
        // the end.
        if (list != std::end(NamedLists) && isA(value, YAML_SEQUENCE_NODE)) {
            // When no entry is left, the key stays with an empty list.
            const yaml_node_item_t kept = builder.Sequence();
            forEachItem(*from, value, [&](const yaml_node_t* entry) {
                if (!removes(entry, *list)) builder.AppendItem(kept, builder.Copy(*from, entry));
            });
            builder.AppendPair(copied, builder.Copy(*from, key), kept);
        } else if (isKey(key, "current-context") && IsYamlText(value) &&
                   std::find(removedContexts.begin(), removedContexts.end(), ScalarText(value)) !=
                       removedContexts.end()) {
            // The context it named is gone, so the key stays with an empty text, and the old name
            // is reported to the caller. A current-context that names another entry is copied as
            // it is.
            pruned.clearedCurrentContext = std::string(ScalarText(value));
            builder.AppendPair(copied, builder.Copy(*from, key), builder.Quoted(""));
        } else {
            builder.AppendPair(copied, builder.Copy(*from, key), builder.Copy(*from, value));
        }
    }
    if (builder.Failed()) return Fail("Unable to write the kubeconfig file " + file.path + ": its text is not UTF-8");
    Result<std::string> text = out->Write();
    if (!text) return Fail("Unable to write the kubeconfig file " + file.path + ": " + text.error().message);
    pruned.text = std::move(*text);
    return pruned;
}

// Replaces the section of every user with the exec command and copies the rest of the file. No
// names change and no mark is added, unlike in a merge.
Result<std::string> WithExecCredentials(const KubeConfigText& file, const ExecCredentialCommand& exec) {
    if (Result<const YamlLibrary*> lib = LoadYamlLibrary(); !lib) {
        return Fail("Unable to rewrite the kubeconfig file " + file.path + ": " + lib.error().message);
    }
    Result<YamlDocument> from = parse(file);
    if (!from) return std::unexpected(from.error());
    Result<YamlDocument> out = YamlDocument::empty();
    if (!out) return std::unexpected(out.error());
    const yaml_node_t* root = from->Root();
    if (!isA(root, YAML_MAPPING_NODE)) return std::unexpected(invalid(file.path, "it has no users").error());

    Builder builder(*out);
    // Created first, so that it is the root of the output.
    const yaml_node_item_t copied = builder.Mapping();
    for (const yaml_node_pair_t* pair = root->data.mapping.pairs.start; pair < root->data.mapping.pairs.top; ++pair) {
        const yaml_node_t* key = from->Node(pair->key);
        const yaml_node_t* value = from->Node(pair->value);
        if (!isKey(key, "users")) {
            builder.AppendPair(copied, builder.Copy(*from, key), builder.Copy(*from, value));
            continue;
        }
        // A "users" key that is null comes out as an empty list, since there are no entries to
        // visit.
        const yaml_node_item_t users = builder.Sequence();
        forEachItem(*from, value, [&](const yaml_node_t* entry) {
            const yaml_node_item_t user = builder.Mapping();
            bool sectionWritten = false;
            // The mapping is read without a check of the type, because parse has refused any entry
            // that is not one.
            for (const yaml_node_pair_t* field = entry->data.mapping.pairs.start; field < entry->data.mapping.pairs.top;
                 ++field) {
                const yaml_node_t* name = from->Node(field->key);
                if (!isKey(name, "user")) {
                    builder.AppendPair(user, builder.Copy(*from, name), builder.Copy(*from, from->Node(field->value)));
                    continue;
                }
                // A new section instead of a changed copy: certificates, tokens and whatever else
                // the old one held, its extensions included, do not carry over.
                const yaml_node_item_t section = builder.Mapping();
                builder.AppendPair(section, builder.Plain("exec"), execSection(builder, exec));
                builder.AppendPair(user, builder.Copy(*from, name), section);
                sectionWritten = true;
            }
            // An entry that had only a name still ends up with the command.
            if (!sectionWritten) {
                const yaml_node_item_t section = builder.Mapping();
                builder.AppendPair(section, builder.Plain("exec"), execSection(builder, exec));
                builder.AppendPair(user, builder.Plain("user"), section);
            }
            builder.AppendItem(users, user);
        });
        builder.AppendPair(copied, builder.Copy(*from, key), users);
    }
    if (builder.Failed()) return Fail("Unable to write the kubeconfig file " + file.path + ": its text is not UTF-8");
    Result<std::string> text = out->Write();
    if (!text) return Fail("Unable to write the kubeconfig file " + file.path + ": " + text.error().message);
    return std::move(*text);
}

}  // namespace kubeconfig
