#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "sdk/common/json/reader.h"
#include "sdk/common/json/writer.h"

namespace json {

// Copies the value at the cursor to out as it stands: members in their
// order, numbers as written, strings re-escaped. Builds no tree, so a long
// list costs no more than its text. The text must have been validated.
void CopyValue(Cursor& cursor, Writer& out);

// The first JSON value of validated text, written again with the given
// indentation, as copyValue into a Writer writes it; a null becomes nullAs
// when that is given (a list answer of null reads as an empty list).
std::string Reindent(std::string_view text, int indent, std::string_view nullAs = "");
// The same handed to write in blocks of about 64 KB as it is written.
void Reindent(std::string_view text, int indent, std::string_view nullAs,
              const std::function<void(std::string_view)>& write);

}  // namespace json
