/*
 * Parses two kubeconfig texts with libyaml, checks their shape, and writes a third document made
 * of copied nodes. The downloaded entries are copied first, with their relative file names made
 * absolute, and are held by list name as node ids of the output. The target's top-level keys are
 * then walked in order: the three named lists go through mergeList, current-context is replaced,
 * and other keys are copied as they are. One Builder does all the copying, so aliases stay shared
 * across the output and a failed node is remembered until the check before writing. Both parsed
 * documents must outlive that Builder, which keys its copies by node address.
 */
#include "plugin/resources/kubeconfig_merge.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <span>
#include <vector>

#include "plugin/resources/yaml_document.h"
#include "sdk/common/platform/paths.h"

namespace resources {

namespace {

// These lists are checked in parse, collected from the download and merged into the target.
// "current-context" is handled apart from them because it is a scalar.
constexpr const char* namedLists[] = {"clusters", "users", "contexts"};

// Relative file names kubectl reads from an entry, by the section that holds them.
constexpr const char* clusterFiles[] = {"certificate-authority"};
constexpr const char* userFiles[] = {"client-certificate", "client-key", "tokenFile"};
// Pairs a section with its own keys, so a key such as "client-key" is rewritten under "user" but
// not under "cluster".
struct FileFields {
    const char* section;
    std::span<const char* const> keys;
};
constexpr FileFields fileFields[] = {{"cluster", clusterFiles}, {"user", userFiles}};

// Gives the one wording for a refused file. Functions that return a Result take the error out of
// this Status and wrap it again.
Status invalid(const std::string& path, const std::string& reason) {
    return fail("The kubeconfig file " + path + " is not valid: " + reason);
}

bool isA(const yaml_node_t* node, yaml_node_type_t type) { return node != nullptr && node->type == type; }

// Absent, or present as null (`clusters:`).
bool isMissing(const yaml_node_t* node) { return node == nullptr || isNull(node); }

// Visits nothing when the node is null or not a sequence, so a lookup result can be passed in
// unchecked. The visitor cannot stop the loop; callers that look for a bad entry set a flag and
// test it afterwards.
template <class Visit>
void forEachItem(const YamlDocument& document, const yaml_node_t* sequence, Visit visit) {
    if (!isA(sequence, YAML_SEQUENCE_NODE)) return;
    for (const yaml_node_item_t* item = sequence->data.sequence.items.start; item < sequence->data.sequence.items.top;
         ++item) {
        // A sequence holds node ids, not nodes, so each has to be resolved in the document it came
        // from.
        visit(document.node(*item));
    }
}

// The entry's name, or "" when it has none.
std::string nameOf(const YamlDocument& document, const yaml_node_t* entry) {
    const yaml_node_t* name = document.find(entry, "name");
    return std::string(isA(name, YAML_SCALAR_NODE) ? scalarText(name) : "");
}

// A document whose top level and named lists have the shape kubectl reads.
Result<YamlDocument> parse(const KubeConfigText& file) {
    Result<YamlDocument> parsed = YamlDocument::parse(file.text);
    // The parser's message knows only the position in the text, so the path is added here.
    if (!parsed) return std::unexpected(invalid(file.path, parsed.error().message).error());
    const YamlDocument& document = *parsed;
    const yaml_node_t* root = document.root();
    if (isMissing(root)) return parsed;  // an empty file is an empty mapping
    if (root->type != YAML_MAPPING_NODE) return std::unexpected(invalid(file.path, "its top level is not a mapping").error());
    for (const char* list : namedLists) {
        const yaml_node_t* entries = document.find(root, list);
        // A list that is absent or null is accepted and later merges as an empty one.
        if (isMissing(entries)) continue;
        if (entries->type != YAML_SEQUENCE_NODE) {
            return std::unexpected(invalid(file.path, std::string("\"") + list + "\" is not a list").error());
        }
        bool allMappings = true;
        forEachItem(document, entries, [&](const yaml_node_t* entry) {
            // An empty item ("- " with nothing after it) is a null scalar, so it is refused here
            // too. Later code relies on this check when it reads an entry's pairs without testing
            // its type.
            allMappings = allMappings && isA(entry, YAML_MAPPING_NODE);
        });
        if (!allMappings) {
            return std::unexpected(
                invalid(file.path, std::string("an entry of \"") + list + "\" is not a mapping").error());
        }
    }
    const yaml_node_t* current = document.find(root, "current-context");
    // A null value passes as if the key were absent.
    if (!isMissing(current) && current->type != YAML_SCALAR_NODE) {
        return std::unexpected(invalid(file.path, "\"current-context\" is not a text").error());
    }
    return parsed;
}

// Builds the merged document out of nodes of the two parsed ones. Each
// source node is copied once, so a node reached twice (through an alias)
// stays one node, written with an anchor.
class Builder {
public:
    // Keeps a reference to the output document, which must outlive the builder.
    explicit Builder(YamlDocument& out) : out_(out) {}

    // Returns the id of the node's copy in the output document. Tag and style go along, so a
    // quoted "2" stays quoted and a tagged value keeps its tag.
    yaml_node_item_t copy(const YamlDocument& from, const yaml_node_t* node) {
        if (auto known = copies_.find(node); known != copies_.end()) return known->second;
        const char* tag = reinterpret_cast<const char*>(node->tag);
        yaml_node_item_t id = 0;
        switch (node->type) {
        case YAML_SCALAR_NODE:
            id = check(out_.addScalar(scalarText(node), node->data.scalar.style, tag));
            copies_[node] = id;
            break;
        case YAML_SEQUENCE_NODE:
            id = check(out_.addSequence(node->data.sequence.style, tag));
            // Recorded before the items are copied, so an alias inside the sequence that points
            // back to it finds this id instead of recursing without end. The mapping case below
            // does the same.
            copies_[node] = id;
            forEachItem(from, node, [&](const yaml_node_t* item) { appendItem(id, copy(from, item)); });
            break;
        case YAML_MAPPING_NODE:
            id = check(out_.addMapping(node->data.mapping.style, tag));
            copies_[node] = id;
            for (const yaml_node_pair_t* pair = node->data.mapping.pairs.start; pair < node->data.mapping.pairs.top;
                 ++pair) {
                const yaml_node_item_t key = copy(from, from.node(pair->key));
                appendPair(id, key, copy(from, from.node(pair->value)));
            }
            break;
        case YAML_NO_NODE:
            id = check(out_.addScalar("", YAML_PLAIN_SCALAR_STYLE));
            break;
        }
        return id;
    }

    // Text written back quoted: plain, a value such as "123" or "yes"
    // would read as a number or a boolean, not as the text kubectl expects.
    yaml_node_item_t quoted(std::string_view text) {
        // Adds a new node on each call and does not enter it in copies_, as it has no source node.
        return check(out_.addScalar(text, YAML_DOUBLE_QUOTED_SCALAR_STYLE));
    }
    yaml_node_item_t plain(std::string_view text) { return check(out_.addScalar(text, YAML_PLAIN_SCALAR_STYLE)); }
    yaml_node_item_t sequence() { return check(out_.addSequence(YAML_BLOCK_SEQUENCE_STYLE)); }
    yaml_node_item_t mapping() { return check(out_.addMapping(YAML_BLOCK_MAPPING_STYLE)); }
    void appendItem(yaml_node_item_t sequence, yaml_node_item_t item) {
        // Once a step has failed, the short circuit skips every later append. The document is then
        // incomplete, and failed() must be asked before it is written.
        failed_ = failed_ || !out_.appendItem(sequence, item);
    }
    void appendPair(yaml_node_item_t mapping, yaml_node_item_t key, yaml_node_item_t value) {
        failed_ = failed_ || !out_.appendPair(mapping, key, value);
    }

    // libyaml refuses only text that is not UTF-8, or when out of memory.
    bool failed() const { return failed_; }

private:
    yaml_node_item_t check(yaml_node_item_t id) {
        // libyaml numbers nodes from 1 and returns 0 for one it could not add. The failure is only
        // noted here, so callers can nest calls without testing each id.
        failed_ = failed_ || id == 0;
        return id;
    }

    YamlDocument& out_;
    // From a source node's address to its id in the output. Nodes of both source documents share
    // the map, which works because their addresses differ while both documents are alive.
    std::map<const yaml_node_t*, yaml_node_item_t> copies_;
    bool failed_ = false;
};

// A downloaded entry as it goes into the target: a copy whose relative file
// names are made absolute, since kubectl resolves one against the folder of
// the file that holds it.
yaml_node_item_t copyEntry(Builder& builder, const YamlDocument& from, const yaml_node_t* entry,
                           const std::string& folder) {
    // The entry and its "cluster" or "user" section are built anew rather than through copy, since
    // some of their values change. The nodes inside that are not rewritten still go through copy.
    const yaml_node_item_t copied = builder.mapping();
    for (const yaml_node_pair_t* pair = entry->data.mapping.pairs.start; pair < entry->data.mapping.pairs.top;
         ++pair) {
        const yaml_node_t* key = from.node(pair->key);
        const yaml_node_t* value = from.node(pair->value);
        const auto fields = std::find_if(std::begin(fileFields), std::end(fileFields), [&](const FileFields& f) {
            return isA(key, YAML_SCALAR_NODE) && scalarText(key) == f.section;
        });
        // Whatever is not a section with file names is copied whole: "name", a "context" section,
        // or a "user" that is null.
        if (fields == std::end(fileFields) || !isA(value, YAML_MAPPING_NODE)) {
            builder.appendPair(copied, builder.copy(from, key), builder.copy(from, value));
            continue;
        }
        const yaml_node_item_t section = builder.mapping();
        for (const yaml_node_pair_t* field = value->data.mapping.pairs.start; field < value->data.mapping.pairs.top;
             ++field) {
            const yaml_node_t* name = from.node(field->key);
            const yaml_node_t* file = from.node(field->value);
            const bool isFile = isA(name, YAML_SCALAR_NODE) && isA(file, YAML_SCALAR_NODE) &&
                                std::any_of(fields->keys.begin(), fields->keys.end(),
                                            [&](const char* k) { return scalarText(name) == k; });
            const std::string path(scalarText(file));
            // With folder /d/c1, "ca.pem" becomes /d/c1/ca.pem. An empty value stays empty,
            // because joining it would name the folder itself, and an absolute path keeps its node
            // and quoting.
            if (isFile && !path.empty() && !platform::toPath(path).is_absolute()) {
                builder.appendPair(section, builder.copy(from, name),
                                   builder.quoted(platform::joinPath({folder, path})));
            } else {
                builder.appendPair(section, builder.copy(from, name), builder.copy(from, file));
            }
        }
        builder.appendPair(copied, builder.copy(from, key), section);
    }
    return copied;
}

// A downloaded entry already copied into the output. The node is an id there, so placing it takes
// only an append.
struct Incoming {
    std::string name;
    yaml_node_item_t node;
};

// The target's entries in their order, each one of the same name as a
// downloaded entry replaced by it (later ones of that name dropped), and
// the other downloaded entries after them.
yaml_node_item_t mergeList(Builder& builder, const YamlDocument& target, const yaml_node_t* existing,
                           const std::vector<Incoming>& incoming) {
    const yaml_node_item_t merged = builder.sequence();
    // One flag per downloaded entry, telling whether it already took the place of a target entry.
    // With target entries other, c1, c1 and a downloaded c1, the first c1 is replaced and sets the
    // flag, the second finds it set and is dropped, and the result is other, c1.
    std::vector<bool> placed(incoming.size(), false);
    forEachItem(target, existing, [&](const yaml_node_t* entry) {
        // A target entry without a name gives "", which matches no downloaded entry because
        // MergeKubeConfig refuses unnamed ones. Such an entry is therefore kept.
        const std::string name = nameOf(target, entry);
        const auto replacement = std::find_if(incoming.begin(), incoming.end(),
                                              [&](const Incoming& in) { return in.name == name; });
        if (replacement == incoming.end()) {
            builder.appendItem(merged, builder.copy(target, entry));
        } else if (const std::size_t i = replacement - incoming.begin(); !placed[i]) {
            builder.appendItem(merged, replacement->node);
            placed[i] = true;
        }
    });
    for (std::size_t i = 0; i < incoming.size(); ++i) {
        // Entries new to the target keep the order they had in the download.
        if (!placed[i]) builder.appendItem(merged, incoming[i].node);
    }
    return merged;
}

bool isKey(const yaml_node_t* key, std::string_view name) { return isA(key, YAML_SCALAR_NODE) && scalarText(key) == name; }

}  // namespace

// Works on texts only and touches neither file. The target is checked before the download, so when
// both are broken the error names the target.
Result<MergedKubeConfig> MergeKubeConfig(const KubeConfigText& target, const KubeConfigText& downloaded) {
    // Loaded here first, so that a missing library is not taken for a broken file.
    if (Result<const YamlLibrary*> lib = LoadYamlLibrary(); !lib) {
        return fail("Unable to merge into the kubeconfig file " + target.path + ": " + lib.error().message);
    }
    Result<YamlDocument> into = parse(target);
    if (!into) return std::unexpected(into.error());
    Result<YamlDocument> from = parse(downloaded);
    if (!from) return std::unexpected(from.error());
    Result<YamlDocument> out = YamlDocument::empty();
    if (!out) return std::unexpected(out.error());

    // The base for relative names: for /d/c1/c1.yml it is /d/c1.
    const std::string folder = platform::fromPath(platform::toPath(downloaded.path).parent_path());
    Builder builder(*out);
    // libyaml takes the first node added to a document as its root, so this mapping has to be
    // created before any entry is copied.
    const yaml_node_item_t root = builder.mapping();

    // The downloaded entries by list, ready to go into the merged lists.
    std::map<std::string, std::vector<Incoming>> incoming;
    // The context names in download order, used below to choose the current one.
    std::vector<std::string> contexts;
    for (const char* list : namedLists) {
        std::string unnamed;
        forEachItem(*from, from->find(from->root(), list), [&](const yaml_node_t* entry) {
            const std::string name = nameOf(*from, entry);
            if (name.empty()) {
                // The return leaves only the visitor, so the list's name is kept here and the
                // error is returned after the loop.
                unnamed = list;
                return;
            }
            incoming[list].push_back({name, copyEntry(builder, *from, entry, folder)});
            if (std::strcmp(list, "contexts") == 0) contexts.push_back(name);
        });
        if (!unnamed.empty()) {
            return std::unexpected(
                invalid(downloaded.path, "an entry of \"" + unnamed + "\" has no name").error());
        }
    }
    // Without a context there would be nothing to make current, so the merge is refused.
    if (contexts.empty()) return std::unexpected(invalid(downloaded.path, "it has no context").error());
    std::string context(scalarText(from->find(from->root(), "current-context")));
    // The download's own choice counts only if it names one of its contexts; otherwise the first
    // listed one is taken.
    if (std::find(contexts.begin(), contexts.end(), context) == contexts.end()) context = contexts.front();

    // The target's keys in their order, the merged lists and the current
    // context in place of their own; those it lacks come after them.
    const yaml_node_t* targetRoot = into->root();
    // parse lets through only a missing root or a mapping, so a root that is not a mapping means
    // an empty file here. A mapping without pairs ("{}") counts as empty too.
    const bool targetEmpty = !isA(targetRoot, YAML_MAPPING_NODE) ||
                             targetRoot->data.mapping.pairs.start == targetRoot->data.mapping.pairs.top;
    if (targetEmpty) {
        // Only an empty target gets these two keys. One that has other keys but lacks these is
        // left without them.
        builder.appendPair(root, builder.plain("apiVersion"), builder.plain("v1"));
        builder.appendPair(root, builder.plain("kind"), builder.plain("Config"));
    }
    // Holds just the merged keys already written. It keeps a repeated one from being written twice
    // and tells the last loop which are still to be added.
    std::vector<std::string> written;
    const auto isWritten = [&](std::string_view key) {
        return std::find(written.begin(), written.end(), key) != written.end();
    };
    const auto writeMerged = [&](const std::string& key, yaml_node_item_t keyNode) {
        written.push_back(key);
        // For a list the download lacks, incoming[key] creates an empty vector, and mergeList then
        // copies the target's entries unchanged or yields an empty list.
        const yaml_node_item_t value =
            key == "current-context" ? builder.quoted(context)
                                     : mergeList(builder, *into, into->find(targetRoot, key), incoming[key]);
        builder.appendPair(root, keyNode, value);
    };
    if (!targetEmpty) {
        for (const yaml_node_pair_t* pair = targetRoot->data.mapping.pairs.start;
             pair < targetRoot->data.mapping.pairs.top; ++pair) {
            const yaml_node_t* key = into->node(pair->key);
            const bool merged = std::any_of(std::begin(namedLists), std::end(namedLists),
                                            [&](const char* list) { return isKey(key, list); }) ||
                                isKey(key, "current-context");
            if (merged) {
                // A repeated key keeps its first place only.
                if (!isWritten(scalarText(key))) writeMerged(std::string(scalarText(key)), builder.copy(*into, key));
            } else {
                // Going through the same builder keeps an anchor defined under an unknown key
                // shared with the list entries that refer to it.
                builder.appendPair(root, builder.copy(*into, key), builder.copy(*into, into->node(pair->value)));
            }
        }
    }
    // Adds what the target did not have. For an empty target this writes all four keys, in this
    // order.
    for (const char* key : {"clusters", "users", "contexts", "current-context"}) {
        if (!isWritten(key)) writeMerged(key, builder.plain(key));
    }

    // The single check for every node and append above; it has to come before write().
    if (builder.failed()) return fail("Unable to write the kubeconfig file " + target.path + ": its text is not UTF-8");
    Result<std::string> text = out->write();
    if (!text) return fail("Unable to write the kubeconfig file " + target.path + ": " + text.error().message);
    return MergedKubeConfig{std::move(*text), context};
}

}  // namespace resources
