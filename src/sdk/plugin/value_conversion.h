#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sdk/common/json/value.h"

namespace pluginsdk {

// How a stored settings value reads as a given type. Nothing when it does not.

// Text as is; a boolean as "true" or "false"; a number in plain decimals with
// the fewest digits that read back the same (3, 0.5).
std::optional<std::string> ConvertToString(const json::Value& value);
// A boolean, or one of the texts 1 t T TRUE true True / 0 f F FALSE false False.
std::optional<bool> ConvertToBool(const json::Value& value);
// A number cut towards zero, or a text in decimal, octal ("0" prefix) or
// hexadecimal ("0x" prefix) with an optional sign. Out of range fails.
std::optional<std::int64_t> ConvertToInt(const json::Value& value);
// A number, or a text holding one.
std::optional<double> ConvertToFloat(const json::Value& value);

}  // namespace pluginsdk
