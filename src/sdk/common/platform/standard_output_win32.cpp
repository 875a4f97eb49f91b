#include <windows.h>

#include "sdk/common/platform/standard_output_write.h"
#include "sdk/common/platform/system_error_win32.h"
#include "sdk/common/platform/terminal.h"

namespace platform {

// A console gets the text through the console writer (UTF-16, colours); a
// pipe or file gets the bytes as they are.
StandardOutputWrite WriteStandardOutputOnce(std::string_view data) {
    if (IsTerminal(StdoutFd)) {
        WriteAll(StdoutFd, data);
        return {.written = data.size()};
    }
    DWORD written = 0;
    if (!::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), data.data(), static_cast<DWORD>(data.size()), &written,
                     nullptr)) {
        const DWORD code = ::GetLastError();
        // A closed reading end: Windows says "being closed" or "broken", Wine
        // "not connected".
        if (code == ERROR_NO_DATA || code == ERROR_BROKEN_PIPE || code == ERROR_PIPE_NOT_CONNECTED) {
            return {.readerGone = true};
        }
        return {.error = SystemErrorText(code)};
    }
    return {.written = written};
}

}  // namespace platform
