#include "sdk/common/platform/wide_text_win32.h"

#include "sdk/common/encoding/utf8.h"

namespace platform {

// Converted here rather than by MultiByteToWideChar, so that invalid text
// is replaced exactly as everywhere else in the program (each invalid byte,
// each unpaired surrogate becomes U+FFFD), on every Windows version and
// under Wine alike.
std::wstring Widen(std::string_view utf8) {
    std::wstring wide;
    wide.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const encoding::Utf8Char ch = encoding::DecodeUtf8(utf8, i);
        const char32_t code = ch.length == 0 ? 0xFFFD : ch.code;
        i += ch.length == 0 ? 1 : ch.length;
        if (code < 0x10000) {
            wide += static_cast<wchar_t>(code);
        } else {
            wide += static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10));
            wide += static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        }
    }
    return wide;
}

std::string Narrow(std::wstring_view utf16) {
    const auto isHigh = [](char32_t u) { return u >= 0xD800 && u <= 0xDBFF; };
    const auto isLow = [](char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; };
    std::string utf8;
    utf8.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t code = static_cast<char16_t>(utf16[i]);
        if (isHigh(code) && i + 1 < utf16.size() && isLow(static_cast<char16_t>(utf16[i + 1]))) {
            code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<char16_t>(utf16[i + 1]) - 0xDC00);
            ++i;
        } else if (isHigh(code) || isLow(code)) {
            code = 0xFFFD;
        }
        encoding::AppendUtf8(utf8, code);
    }
    return utf8;
}

}  // namespace platform
