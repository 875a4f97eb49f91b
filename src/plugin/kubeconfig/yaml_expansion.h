#pragma once

// What a YAML document becomes once its aliases are read as copies of the
// nodes they name, the way kubectl reads it.

#include <cstddef>

#include "plugin/kubeconfig/yaml_document.h"

namespace kubeconfig {

// Refuses a document that kubectl could not read, or that would take this
// program's stack or memory with it: an alias inside the node it names (an
// endless document), collections nested deeper than `MaxDepth` once aliases
// are followed, or aliases that make up nearly all of a large document (a
// few kilobytes that expand to billions of nodes). The error says which.
Status CheckAliasExpansion(const YamlDocument& document, std::size_t maxDepth = YamlDocument::DefaultMaxDepth);

}  // namespace kubeconfig
