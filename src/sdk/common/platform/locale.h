#pragma once

#include <string>
#include <string_view>

namespace platform {

// The user's locale as a tag such as "de_DE" (or just "de"), from LC_ALL,
// then LC_MESSAGES, then LANG: the first that is set and not empty decides.
// Empty when that setting is "C" or "POSIX" or none is set. On Windows: the
// user's default locale name ("de-DE"), else the system's.
std::string UserLocale();

// One locale setting as a tag: the encoding (".UTF-8") and modifier
// ("@euro") removed; "C", "POSIX" and "" give "".
std::string LocaleTag(std::string_view setting);

}  // namespace platform
