#pragma once

// How much of one JSON value is held at a time. A cluster record is a few
// hundred bytes; an answer that goes on without end (or is made to exhaust
// memory) is read only up to these sizes and then refused, with a message
// that names the limit, instead of growing until memory runs out.

#include <cstddef>
#include <string>
#include <string_view>

#include "sdk/common/error.h"

namespace json {

// One list element, one record, one text: far beyond any the service sends.
inline constexpr std::size_t MaxValueSize = std::size_t{16} << 20;

// The refusal of an answer of which what ("a list element", "a single
// record") is larger than limit bytes, a whole number of MB.
inline Error TooLarge(std::string_view what, std::size_t limit) {
    return Error("answer too large: " + std::string(what) + " exceeds the limit of " + std::to_string(limit >> 20) +
                 " MB");
}

}  // namespace json
