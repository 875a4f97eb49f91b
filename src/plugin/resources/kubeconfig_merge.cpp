#include "plugin/resources/kubeconfig_merge.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "sdk/common/platform/paths.h"

namespace resources {

namespace {

constexpr const char* namedLists[] = {"clusters", "users", "contexts"};

// The tag yaml-cpp gives a quoted (or block) scalar; a scalar written back
// plain could read as a number or a boolean ("123", "yes") and no longer as
// the text kubectl expects.
constexpr const char* quotedTag = "!";

// yaml-cpp hands out an invalid node for a missing key, and every question
// but IsDefined about such a node throws.
bool isSequence(const YAML::Node& node) { return node.IsDefined() && node.IsSequence(); }
bool isScalar(const YAML::Node& node) { return node.IsDefined() && node.IsScalar(); }
bool isMap(const YAML::Node& node) { return node.IsDefined() && node.IsMap(); }

Status invalid(const std::string& path, const std::string& reason) {
    return fail("The kubeconfig file " + path + " is not valid: " + reason);
}

// The entry's name, or "" when it has none.
std::string nameOf(const YAML::Node& entry) {
    const YAML::Node name = entry["name"];
    return isScalar(name) ? name.Scalar() : "";
}

// A document whose top level and named lists have the shape kubectl reads;
// an empty file is an empty mapping.
Result<YAML::Node> parse(const KubeConfigText& file) {
    YAML::Node root;
    try {
        root = YAML::Load(file.text);
    } catch (const YAML::Exception& error) {
        return std::unexpected(invalid(file.path, error.what()).error());
    }
    if (root.IsNull()) root = YAML::Node(YAML::NodeType::Map);
    if (!root.IsMap()) return std::unexpected(invalid(file.path, "its top level is not a mapping").error());
    const YAML::Node& document = root;
    for (const char* list : namedLists) {
        const YAML::Node entries = document[list];
        if (!entries.IsDefined() || entries.IsNull()) continue;
        if (!entries.IsSequence()) {
            return std::unexpected(invalid(file.path, std::string("\"") + list + "\" is not a list").error());
        }
        for (const YAML::Node& entry : entries) {
            if (!entry.IsMap()) {
                return std::unexpected(
                    invalid(file.path, std::string("an entry of \"") + list + "\" is not a mapping").error());
            }
        }
    }
    const YAML::Node current = document["current-context"];
    if (current.IsDefined() && !current.IsNull() && !current.IsScalar()) {
        return std::unexpected(invalid(file.path, "\"current-context\" is not a text").error());
    }
    return root;
}

YAML::Node quotedScalar(const std::string& text) {
    YAML::Node scalar(text);
    scalar.SetTag(quotedTag);
    return scalar;
}

// kubectl resolves a relative file name against the folder of the file
// that holds it; once merged elsewhere, the name must stand on its own.
void makeAbsolute(YAML::Node entry, const char* section, std::initializer_list<const char*> keys,
                  const std::string& folder) {
    const YAML::Node& constEntry = entry;
    if (!isMap(constEntry[section])) return;
    YAML::Node fields = entry[section];
    for (const char* key : keys) {
        const YAML::Node& constFields = fields;
        const YAML::Node value = constFields[key];
        if (!isScalar(value) || value.Scalar().empty()) continue;
        if (platform::toPath(value.Scalar()).is_absolute()) continue;
        fields[key] = quotedScalar(platform::joinPath({folder, value.Scalar()}));
    }
}

// The target's entries in their order, each one of the same name as a
// downloaded entry replaced by it (later ones of that name dropped), and
// the other downloaded entries after them.
YAML::Node mergeList(const YAML::Node& existing, const std::vector<YAML::Node>& incoming) {
    YAML::Node merged(YAML::NodeType::Sequence);
    std::vector<bool> placed(incoming.size(), false);
    const auto incomingIndex = [&](const std::string& name) -> std::ptrdiff_t {
        for (std::size_t i = 0; i < incoming.size(); ++i) {
            if (nameOf(incoming[i]) == name) return static_cast<std::ptrdiff_t>(i);
        }
        return -1;
    };
    if (isSequence(existing)) {
        for (const YAML::Node& entry : existing) {
            const std::ptrdiff_t replacement = incomingIndex(nameOf(entry));
            if (replacement < 0) {
                merged.push_back(entry);
            } else if (!placed[replacement]) {
                merged.push_back(incoming[replacement]);
                placed[replacement] = true;
            }
        }
    }
    for (std::size_t i = 0; i < incoming.size(); ++i) {
        if (!placed[i]) merged.push_back(incoming[i]);
    }
    return merged;
}

void emitTag(YAML::Emitter& out, const YAML::Node& node) {
    const std::string& tag = node.Tag();
    if (!tag.empty() && tag != "?" && tag != quotedTag) out << YAML::VerbatimTag(tag);
}

// Writes the document back with each scalar in a form that reads as what it
// was: quoted ones stay quoted.
void emit(YAML::Emitter& out, const YAML::Node& node) {
    switch (node.Type()) {
    case YAML::NodeType::Map:
        emitTag(out, node);
        if (node.Style() == YAML::EmitterStyle::Flow) out << YAML::Flow;
        out << YAML::BeginMap;
        for (const auto& pair : node) {
            out << YAML::Key;
            emit(out, pair.first);
            out << YAML::Value;
            emit(out, pair.second);
        }
        out << YAML::EndMap;
        break;
    case YAML::NodeType::Sequence:
        emitTag(out, node);
        if (node.Style() == YAML::EmitterStyle::Flow) out << YAML::Flow;
        out << YAML::BeginSeq;
        for (const YAML::Node& item : node) emit(out, item);
        out << YAML::EndSeq;
        break;
    case YAML::NodeType::Scalar:
        emitTag(out, node);
        if (node.Tag() == quotedTag) out << YAML::DoubleQuoted;
        out << node.Scalar();
        break;
    case YAML::NodeType::Null:
    case YAML::NodeType::Undefined:
        out << YAML::Null;
        break;
    }
}

Result<MergedKubeConfig> merge(const KubeConfigText& target, const KubeConfigText& downloaded) {
    Result<YAML::Node> root = parse(target);
    if (!root) return std::unexpected(root.error());
    Result<YAML::Node> source = parse(downloaded);
    if (!source) return std::unexpected(source.error());
    const YAML::Node& from = *source;
    const YAML::Node& into = *root;

    const std::string folder = platform::fromPath(platform::toPath(downloaded.path).parent_path());
    std::vector<std::string> contexts;
    if (into.size() == 0) {
        (*root)["apiVersion"] = "v1";
        (*root)["kind"] = "Config";
    }
    for (const char* list : namedLists) {
        std::vector<YAML::Node> incoming;
        const YAML::Node entries = from[list];
        if (isSequence(entries)) {
            for (const YAML::Node& entry : entries) {
                if (nameOf(entry).empty()) {
                    return std::unexpected(
                        invalid(downloaded.path, std::string("an entry of \"") + list + "\" has no name").error());
                }
                YAML::Node copy = YAML::Clone(entry);
                makeAbsolute(copy, "cluster", {"certificate-authority"}, folder);
                makeAbsolute(copy, "user", {"client-certificate", "client-key", "tokenFile"}, folder);
                if (std::string(list) == "contexts") contexts.push_back(nameOf(copy));
                incoming.push_back(copy);
            }
        }
        (*root)[list] = mergeList(into[list], incoming);
    }

    if (contexts.empty()) return std::unexpected(invalid(downloaded.path, "it has no context").error());
    const YAML::Node current = from["current-context"];
    std::string context = isScalar(current) ? current.Scalar() : "";
    if (std::find(contexts.begin(), contexts.end(), context) == contexts.end()) context = contexts.front();
    (*root)["current-context"] = quotedScalar(context);

    YAML::Emitter out;
    out.SetIndent(2);
    emit(out, *root);
    if (!out.good()) return fail("Unable to write the kubeconfig file " + target.path + ": " + out.GetLastError());
    return MergedKubeConfig{std::string(out.c_str()) + "\n", context};
}

}  // namespace

Result<MergedKubeConfig> MergeKubeConfig(const KubeConfigText& target, const KubeConfigText& downloaded) {
    // yaml-cpp reports misuse by exceptions; none may leave this file.
    try {
        return merge(target, downloaded);
    } catch (const YAML::Exception& error) {
        return fail("Unable to merge " + downloaded.path + " into " + target.path + ": " + error.what());
    }
}

}  // namespace resources
