/*
 * Replaces the given arguments with the process's wide command line, converted by Narrow; if
 * Windows cannot split it, the given ones stay.
 */
#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include "sdk/common/platform/program.h"
#include "sdk/common/platform/wide_text_win32.h"

namespace platform {

Arguments::Arguments(int argc, char** argv) : count_(argc), values_(argv) {
    int wideCount = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &wideCount);
    if (wide == nullptr) return;
    for (int i = 0; i < wideCount; ++i) storage_.push_back(Narrow(wide[i]));
    ::LocalFree(wide);
    // Pointers are taken only once storage_ is full, since its growth could move the strings.
    for (const std::string& argument : storage_) pointers_.push_back(argument.c_str());
    pointers_.push_back(nullptr);
    count_ = wideCount;
    values_ = pointers_.data();
}

}  // namespace platform
