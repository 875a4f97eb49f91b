/*
 * Flattens a mapping and whatever its merge keys bring in into one list of fields with unique
 * keys. MergedFields and merge call each other, so a merged mapping has its own merge keys
 * resolved first. The fields point at nodes of the document and are valid only as long as it is.
 */
#include "plugin/kubeconfig/yaml_merge_keys.h"

#include <algorithm>
#include <cstring>

namespace kubeconfig {

namespace {

bool sameKey(const yaml_node_t* a, const yaml_node_t* b) {
    // Scalars match by text alone, whatever their quotes or tag; other keys match only as the same
    // node.
    return a == b || (a->type == YAML_SCALAR_NODE && b->type == YAML_SCALAR_NODE && ScalarText(a) == ScalarText(b));
}

// Sets a field as a reader does when it meets it: in place of an earlier one
// of the same key.
void set(std::vector<YamlField>& fields, const YamlField& field) {
    const auto earlier = std::find_if(fields.begin(), fields.end(), [&](const YamlField& f) { return sameKey(f.key, field.key); });
    if (earlier == fields.end()) {
        fields.push_back(field);
    } else {
        // The field keeps its first position: `{a: 1, <<: {a: 2, b: 3}}` gives a: 2, then b: 3.
        earlier->value = field.value;
    }
}

void merge(const YamlDocument& document, const yaml_node_t* source, std::vector<YamlField>& fields) {
    if (source == nullptr) return;
    if (source->type == YAML_SEQUENCE_NODE) {
        // Of a list of mappings, the earlier ones win: they are set last.
        for (const yaml_node_item_t* item = source->data.sequence.items.top; item > source->data.sequence.items.start;) {
            merge(document, document.Node(*--item), fields);
        }
        return;
    }
    for (const YamlField& field : MergedFields(document, source)) set(fields, field);
}

}  // namespace

bool IsMergeKey(const yaml_node_t* key) {
    if (key == nullptr || key->type != YAML_SCALAR_NODE || ScalarText(key) != "<<") return false;
    const char* tag = reinterpret_cast<const char*>(key->tag);
    // A quoted "<<" is an ordinary key unless it carries the merge tag.
    return key->data.scalar.style == YAML_PLAIN_SCALAR_STYLE || (tag && std::strcmp(tag, "tag:yaml.org,2002:merge") == 0);
}

std::vector<YamlField> MergedFields(const YamlDocument& document, const yaml_node_t* mapping) {
    std::vector<YamlField> fields;
    if (mapping == nullptr || mapping->type != YAML_MAPPING_NODE) return fields;
    for (const yaml_node_pair_t* pair = mapping->data.mapping.pairs.start; pair < mapping->data.mapping.pairs.top; ++pair) {
        const yaml_node_t* key = document.Node(pair->key);
        if (IsMergeKey(key)) {
            merge(document, document.Node(pair->value), fields);
        } else {
            set(fields, {key, document.Node(pair->value)});
        }
    }
    return fields;
}

}  // namespace kubeconfig
