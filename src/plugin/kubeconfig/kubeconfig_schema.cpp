/*
 * Checks that the fields of a kubeconfig entry have the types kubectl's loader expects. Constant
 * tables describe the known fields of clusters, contexts and users, and a recursive checker walks
 * the YAML nodes of one entry against them, stopping at the first mismatch with a message that
 * gives the path of the field. CheckKubeConfigEntry picks the table by the name of the list, and
 * IsYamlText decides which scalars count as text. Lists and fields that the tables do not have are
 * accepted unchecked.
 */
#include "plugin/kubeconfig/kubeconfig_schema.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "plugin/kubeconfig/yaml_merge_keys.h"

namespace kubeconfig {

namespace {

// The shapes a field can have, each with its case in Checker::value. A null passes for all of
// them, but not as an item in a list of texts.
enum class Kind {
    Text,
    Bool,
    Texts,          // a list of texts
    TextMap,        // a mapping of texts
    TextListMap,    // a mapping of lists of texts
    Section,        // a mapping with fields of its own
    SectionList,    // a list of mappings with fields of their own
    Any,
};

// Tables nest through fields, a span over another table. That table has to be defined first and
// must outlive the span, which the constexpr arrays below do.
struct Field {
    const char* key;
    Kind kind;
    std::span<const Field> fields = {};  // of a Section or SectionList
};

constexpr Field ExtensionFields[] = {{"name", Kind::Text}, {"extension", Kind::Any}};
constexpr Field ExecEnvFields[] = {{"name", Kind::Text}, {"value", Kind::Text}};
constexpr Field ExecFields[] = {
    {"command", Kind::Text},           {"args", Kind::Texts},       {"env", Kind::SectionList, ExecEnvFields},
    {"apiVersion", Kind::Text},        {"installHint", Kind::Text}, {"provideClusterInfo", Kind::Bool},
    {"interactiveMode", Kind::Text},
};
constexpr Field AuthProviderFields[] = {{"name", Kind::Text}, {"config", Kind::TextMap}};

constexpr Field ClusterFields[] = {
    {"server", Kind::Text},
    {"tls-server-name", Kind::Text},
    {"insecure-skip-tls-verify", Kind::Bool},
    {"certificate-authority", Kind::Text},
    {"certificate-authority-data", Kind::Text},
    {"proxy-url", Kind::Text},
    {"disable-compression", Kind::Bool},
    {"extensions", Kind::SectionList, ExtensionFields},
};
constexpr Field ContextFields[] = {
    {"cluster", Kind::Text},
    {"user", Kind::Text},
    {"namespace", Kind::Text},
    {"extensions", Kind::SectionList, ExtensionFields},
};
// as-user-extra is the one field that needs TextListMap: each of its keys leads to a list, as in
// {scopes: [a, b]}.
constexpr Field UserFields[] = {
    {"client-certificate", Kind::Text},
    {"client-certificate-data", Kind::Text},
    {"client-key", Kind::Text},
    {"client-key-data", Kind::Text},
    {"token", Kind::Text},
    {"tokenFile", Kind::Text},
    {"as", Kind::Text},
    {"as-uid", Kind::Text},
    {"as-groups", Kind::Texts},
    {"as-user-extra", Kind::TextListMap},
    {"username", Kind::Text},
    {"password", Kind::Text},
    {"auth-provider", Kind::Section, AuthProviderFields},
    {"exec", Kind::Section, ExecFields},
    {"extensions", Kind::SectionList, ExtensionFields},
};

// Ties a top-level list to the singular key under which its entries keep their fields, and to the
// table for those fields.
struct List {
    const char* name;
    const char* section;
    std::span<const Field> fields;
};
constexpr List Lists[] = {
    {"clusters", "cluster", ClusterFields},
    {"contexts", "context", ContextFields},
    {"users", "user", UserFields},
};

bool hasTag(const yaml_node_t* node, const char* tag) {
    return node->tag != nullptr && std::strcmp(reinterpret_cast<const char*>(node->tag), tag) == 0;
}

// An empty text is not a number, which leaves "0x" and "1e" as text: nothing is left of them once
// the prefix or the mantissa is cut off.
bool isDigits(std::string_view text, std::string_view digits) {
    return !text.empty() && text.find_first_not_of(digits) == std::string_view::npos;
}

// A plain scalar YAML 1.1 reads as a number: integers in any base, with "_"
// between digits, and floats, ".inf" and ".nan" included.
bool readsAsNumber(std::string_view text) {
    std::string digits(text);
    std::erase(digits, '_');
    std::string_view t = digits;
    // Comes before the sign is removed because not-a-number has no signed form: "-.nan" stays
    // text, while "-.inf" is a number.
    if (t == ".nan" || t == ".NaN" || t == ".NAN") return true;
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) t.remove_prefix(1);
    if (t == ".inf" || t == ".Inf" || t == ".INF") return true;
    // The prefixes come before the search for an exponent, since the e in 0x1e is a digit.
    if (t.starts_with("0x")) return isDigits(t.substr(2), "0123456789abcdefABCDEF");
    if (t.starts_with("0b")) return isDigits(t.substr(2), "01");
    if (t.starts_with("0o")) return isDigits(t.substr(2), "01234567");
    // [0-9]+(\.[0-9]*)?([eE][-+]?[0-9]+)? or \.[0-9]+(...)?
    const std::size_t exponent = t.find_first_of("eE");
    // Without an exponent the position is npos and substr takes the whole text. 1.5e-3 splits into
    // 1.5 and -3, whose sign is dropped before its digits are checked.
    std::string_view mantissa = t.substr(0, exponent);
    if (exponent != std::string_view::npos) {
        std::string_view power = t.substr(exponent + 1);
        if (!power.empty() && (power.front() == '+' || power.front() == '-')) power.remove_prefix(1);
        if (!isDigits(power, "0123456789")) return false;
    }
    const std::size_t dot = mantissa.find('.');
    // Leading zeros make no difference, so a plain 0123 is a number and a token that looks like
    // this needs quotes.
    if (dot == std::string_view::npos) return isDigits(mantissa, "0123456789");
    const std::string_view whole = mantissa.substr(0, dot), fraction = mantissa.substr(dot + 1);
    // ".5" needs digits behind the dot and "5." does not; a dot alone has none on either side and
    // is text.
    if (whole.empty()) return isDigits(fraction, "0123456789");
    return isDigits(whole, "0123456789") && (fraction.empty() || isDigits(fraction, "0123456789"));
}

bool readsAsBool(std::string_view text) {
    static constexpr std::string_view words[] = {"y",    "Y",    "yes",  "Yes",   "YES",   "n",     "N",    "no",
                                                 "No",   "NO",   "true", "True",  "TRUE",  "false", "False", "FALSE",
                                                 "on",   "On",   "ON",   "off",   "Off",   "OFF"};
    return std::find(std::begin(words), std::end(words), text) != std::end(words);
}

bool isPlain(const yaml_node_t* node) {
    return node->type == YAML_SCALAR_NODE && node->data.scalar.style == YAML_PLAIN_SCALAR_STYLE &&
           (node->tag == nullptr || hasTag(node, YAML_DEFAULT_SCALAR_TAG));
}

// A plain yes is a switch and a quoted "yes" is not, so the style has to be asked before the
// content. Null passes as a switch that is not set.
bool isBool(const yaml_node_t* node) {
    return IsNull(node) || hasTag(node, YAML_BOOL_TAG) || (isPlain(node) && readsAsBool(ScalarText(node)));
}

// Serves one entry. path_ holds the keys from the entry down to the field being checked, so that
// wrong() can name it from any depth. The document is held by reference and has to outlive the
// checker.
class Checker {
public:
    Checker(const YamlDocument& document, std::string_view list, std::string entry)
        : document_(document), where_(std::string(list) + " entry \"" + std::move(entry) + "\"") {}

    Status Fields(const yaml_node_t* mapping, std::span<const Field> known) {
        if (IsNull(mapping)) return {};
        if (mapping->type != YAML_MAPPING_NODE) return wrong("a mapping");
        for (const yaml_node_pair_t* pair = mapping->data.mapping.pairs.start; pair < mapping->data.mapping.pairs.top;
             ++pair) {
            const yaml_node_t* key = document_.Node(pair->key);
            if (IsMergeKey(key)) {
                if (Status merged = mergedFields(document_.Node(pair->value), known); !merged) return merged;
                continue;
            }
            const auto field = std::find_if(known.begin(), known.end(),
                                            [&](const Field& f) { return ScalarText(key) == f.key; });
            // A key without a row in the table is passed over, whatever its value is.
            if (key->type != YAML_SCALAR_NODE || field == known.end()) continue;
            // Pushed first because wrong() reads path_ while the value is checked: "cluster" and
            // then "server" give "cluster.server". It is popped only on success, as a failure ends
            // the whole check.
            path_.push_back(field->key);
            if (Status checked = value(document_.Node(pair->value), *field); !checked) return checked;
            path_.pop_back();
        }
        return {};
    }

private:
    // What a merge key brings is read as if written in place, so each field
    // it brings is checked, also one the mapping gives again itself.
    Status mergedFields(const yaml_node_t* source, std::span<const Field> known) {
        // No step is added to path_ for the merge key, so a message names the field as if it stood
        // in the mapping itself.
        if (source->type == YAML_MAPPING_NODE) return Fields(source, known);
        if (source->type != YAML_SEQUENCE_NODE) return wrong("a mapping (what \"<<\" brings)");
        for (const yaml_node_item_t* item = source->data.sequence.items.start; item < source->data.sequence.items.top;
             ++item) {
            const yaml_node_t* mapping = document_.Node(*item);
            // Tested here because Fields would let a null pass.
            if (mapping->type != YAML_MAPPING_NODE) return wrong("a mapping (what \"<<\" brings)");
            if (Status checked = Fields(mapping, known); !checked) return checked;
        }
        return {};
    }

    Status value(const yaml_node_t* node, const Field& field) {
        switch (field.kind) {
        case Kind::Text:
            return IsYamlText(node) || IsNull(node) ? Status{} : wrong("a text");
        case Kind::Bool:
            return isBool(node) ? Status{} : wrong("true or false");
        case Kind::Texts:
            return items(node, [&](const yaml_node_t* item) { return IsYamlText(item); }, "a list of texts");
        case Kind::TextMap:
            return values(node, [&](const yaml_node_t* v) { return IsYamlText(v) || IsNull(v); }, "a mapping of texts");
        case Kind::TextListMap:
            return values(
                node,
                [&](const yaml_node_t* v) {
                    // items() serves only as a test here. Its message is dropped, hence the empty
                    // text, and values() reports the whole field.
                    return IsNull(v) || (v->type == YAML_SEQUENCE_NODE && items(v, IsYamlText, "").has_value());
                },
                "a mapping of lists of texts");
        case Kind::Section:
            return Fields(node, field.fields);
        case Kind::SectionList:
            if (IsNull(node)) return {};
            if (node->type != YAML_SEQUENCE_NODE) return wrong("a list");
            for (const yaml_node_item_t* item = node->data.sequence.items.start; item < node->data.sequence.items.top;
                 ++item) {
                // The position of the item is not part of the path: a wrong value in any env item
                // is reported as "user.exec.env.value".
                if (Status checked = Fields(document_.Node(*item), field.fields); !checked) return checked;
            }
            return {};
        case Kind::Any:
            return {};
        }
        return {};
    }

    template <class Good>
    Status items(const yaml_node_t* node, Good good, const char* what) {
        if (IsNull(node)) return {};
        if (node->type != YAML_SEQUENCE_NODE) return wrong(what);
        for (const yaml_node_item_t* item = node->data.sequence.items.start; item < node->data.sequence.items.top; ++item) {
            if (!good(document_.Node(*item))) return wrong(what);
        }
        return {};
    }

    template <class Good>
    Status values(const yaml_node_t* node, Good good, const char* what) {
        if (IsNull(node)) return {};
        if (node->type != YAML_MAPPING_NODE) return wrong(what);
        for (const yaml_node_pair_t* pair = node->data.mapping.pairs.start; pair < node->data.mapping.pairs.top; ++pair) {
            if (!good(document_.Node(pair->value))) return wrong(what);
        }
        return {};
    }

    Status wrong(const char* what) const {
        std::string field;
        for (const char* step : path_) field += (field.empty() ? "" : ".") + std::string(step);
        return Fail("\"" + field + "\" of the " + where_ + " is not " + what);
    }

    const YamlDocument& document_;
    std::string where_;
    std::vector<const char*> path_;
};

}  // namespace

// True if kubectl would read the node as a string. Quotes or block style make any content text
// unless a tag says otherwise; of plain scalars, abc is text while 0123 and yes are not.
bool IsYamlText(const yaml_node_t* node) {
    if (node == nullptr || node->type != YAML_SCALAR_NODE) return false;
    for (const char* other : {YAML_NULL_TAG, YAML_BOOL_TAG, YAML_INT_TAG, YAML_FLOAT_TAG}) {
        if (hasTag(node, other)) return false;
    }
    // libyaml tags every untagged scalar as text, so only the style and the
    // content of a plain one tell how kubectl reads it.
    if (!isPlain(node)) return true;
    const std::string_view text = ScalarText(node);
    return !IsNull(node) && !readsAsBool(text) && !readsAsNumber(text);
}

Status CheckKubeConfigEntry(const YamlDocument& document, const yaml_node_t* entry, std::string_view list) {
    const auto known = std::find_if(std::begin(Lists), std::end(Lists), [&](const List& l) { return list == l.name; });
    if (known == std::end(Lists)) return {};
    const yaml_node_t* name = document.Find(entry, "name");
    Checker checker(document, list, std::string(ScalarText(name)));
    // The entry's own level gets a table as well, built here because the key of its section
    // depends on the list. Starting from it puts "cluster", "context" or "user" at the head of
    // each path in a message.
    const Field top[] = {{"name", Kind::Text}, {known->section, Kind::Section, known->fields}};
    return checker.Fields(entry, top);
}

}  // namespace kubeconfig
