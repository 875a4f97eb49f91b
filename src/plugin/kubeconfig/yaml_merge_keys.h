#pragma once

// YAML merge keys (`<<: *defaults`), which kubectl's reader follows: the
// mapping (or list of mappings) after one lends its fields to the mapping
// that holds it.

#include <vector>

#include "plugin/kubeconfig/yaml_document.h"

namespace kubeconfig {

struct YamlField {
    const yaml_node_t* key;
    const yaml_node_t* value;
};

// A `<<` key: plain, or tagged as a merge.
bool IsMergeKey(const yaml_node_t* key);

// The fields of a mapping as kubectl reads them, each key once: in the
// order of the text, a field (given, or brought by a merge key) replaces an
// earlier one of the same key; of a merge key's list of mappings, the
// earlier ones win. Empty for a node that is not a mapping. The document
// must have passed CheckAliasExpansion (no alias inside the node it names).
std::vector<YamlField> MergedFields(const YamlDocument& document, const yaml_node_t* mapping);

}  // namespace kubeconfig
