#pragma once

// A JSON document written again as YAML, for people and programs that read
// YAML: the same values in the same order.

#include <string>
#include <string_view>

#include "sdk/common/error.h"

namespace kubeconfig {

// The JSON text (one valid value) as a YAML document in block style. Members
// keep their order. Texts that a YAML reader would take for something else
// (a number, true or false, null, a date) are quoted; numbers are written so
// that YAML 1.1 readers, which want a dot and a signed exponent in a float,
// read them as numbers. The error names what libyaml refused.
Result<std::string> YAMLFromJSON(std::string_view json);

// Whether a text, written without quotes, would be read by a YAML 1.1 or
// 1.2 reader as anything but that text.
bool ReadAsOtherThanText(std::string_view text);

}  // namespace kubeconfig
