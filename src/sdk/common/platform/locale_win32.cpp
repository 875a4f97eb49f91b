#include "sdk/common/platform/locale.h"

#include <windows.h>

#include "sdk/common/platform/wide_text_win32.h"

namespace platform {

// The user's default locale name ("de-DE"), else the system's. Windows before
// 6.0 (Vista), which knew only numeric locale identifiers, is not supported.
std::string UserLocale() {
    wchar_t name[LOCALE_NAME_MAX_LENGTH];
    int length = ::GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH);
    if (length <= 1) length = ::GetSystemDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH);
    if (length <= 1) return "";
    return Narrow(std::wstring_view(name, static_cast<std::size_t>(length - 1)));
}

}  // namespace platform
