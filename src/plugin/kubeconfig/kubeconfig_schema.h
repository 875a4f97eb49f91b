#pragma once

// The types kubectl's loader requires of the entries of a kubeconfig file.
// kubectl refuses the whole file when one known field has the wrong type,
// which would break every context in it, so an entry is checked before it
// is written into the user's file.

#include <string>
#include <string_view>

#include "plugin/kubeconfig/yaml_document.h"

namespace kubeconfig {

// Checks an entry of "clusters", "contexts" or "users": its name and each
// field kubectl knows in its section ("cluster", "context", "user") and
// below. Fields kubectl does not know are not checked; it ignores them. The
// error says which field of which entry is wrong, for example
// `"server" of the clusters entry "c1" is not a text`.
Status CheckKubeConfigEntry(const YamlDocument& document, const yaml_node_t* entry, std::string_view list);

// Whether kubectl reads a scalar as text: quoted or tagged as one, or plain
// and not a number, a boolean or null (YAML 1.1, as kubectl reads it:
// "0123", "yes" and "off" are not texts).
bool IsYamlText(const yaml_node_t* node);

}  // namespace kubeconfig
