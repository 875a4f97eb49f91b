#pragma once

#include <string>
#include <string_view>

namespace encoding {

// Whether a line feed is shown as it is or escaped like the other controls.
enum class LineFeeds { Escape, Keep };

// Text from the service or from files as it may be shown on a terminal:
// every control character but the tab (U+0000..U+001F, U+007F and, in
// UTF-8, U+0080..U+009F) becomes "\u" and four lower-case hex digits, so
// that no escape sequence in a name can retitle, clear or rewrite the
// user's terminal. Everything else, invalid UTF-8 included, is kept as it
// is; the result holds no control character, so escaping twice changes
// nothing.
std::string EscapeControlCharacters(std::string_view text, LineFeeds lineFeeds = LineFeeds::Escape);
// The same in place; text without control characters is not copied.
void EscapeControlCharactersIn(std::string& text, LineFeeds lineFeeds = LineFeeds::Escape);

}  // namespace encoding
