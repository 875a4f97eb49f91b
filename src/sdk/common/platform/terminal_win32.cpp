/*
 * Gives consoles UTF-16 text and colours while pipes and files get plain bytes, choosing by
 * whether the handle has a console mode. Console output goes through one lasting ConsoleWriter per
 * descriptor, which carries unfinished characters, unfinished colour codes and the current colour
 * from one write to the next. Console input is read in chunks into consoleInput and handed out
 * byte by byte. HiddenInput shares the saved mode with restoreConsole through file-level state, so
 * an interrupt can undo it.
 */
#include "sdk/common/platform/terminal.h"

#include <io.h>
#include <windows.h>

#include <atomic>
#include <string>

#include "sdk/common/platform/wide_text_win32.h"

namespace platform {

namespace {

HANDLE handleOf(int fd) {
    switch (fd) {
    case StdinFd: return ::GetStdHandle(STD_INPUT_HANDLE);
    case StdoutFd: return ::GetStdHandle(STD_OUTPUT_HANDLE);
    case StderrFd: return ::GetStdHandle(STD_ERROR_HANDLE);
    default: return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    }
}

// GetConsoleMode fails for pipes and files, which is what tells them from a console.
bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && ::GetConsoleMode(handle, &mode);
}

// A console shows UTF-16 text; sequences of colour codes are either passed to
// a console in virtual-terminal mode or turned into text attributes.
class ConsoleWriter {
public:
    explicit ConsoleWriter(HANDLE handle) : handle_(handle) {
        DWORD mode = 0;
        ::GetConsoleMode(handle, &mode);
        // A console that refuses this mode cannot interpret colour codes itself, so Write
        // translates them through apply.
        virtualTerminal_ = ::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
        CONSOLE_SCREEN_BUFFER_INFO info;
        // If the query fails, the default of grey on black stays as the colour to return to.
        if (::GetConsoleScreenBufferInfo(handle, &info)) original_ = info.wAttributes;
        current_ = original_;
    }

    void Write(std::string_view text) {
        // Bytes of a character split across two writes wait for the rest.
        pending_ += text;
        std::string_view rest = pending_;
        std::string plain;
        while (!rest.empty()) {
            const std::size_t escape = rest.find('\x1b');
            if (escape != 0) {
                plain += rest.substr(0, escape);
                rest.remove_prefix(escape == std::string_view::npos ? rest.size() : escape);
                continue;
            }
            // Finds the end of the parameters: for ESC[1;31m it is 6, the index of the m. A
            // sequence cut off after ESC[1;3 gives npos and waits in pending_ for the next write.
            const std::size_t end = rest.find_first_not_of("0123456789;", 2);
            if (rest.size() < 2 || (rest[1] == '[' && end == std::string_view::npos)) break;  // incomplete
            if (rest[1] != '[' || rest[end] != 'm') {
                // Not a colour code: never shown raw, dropped.
                rest.remove_prefix(1);
                continue;
            }
            if (virtualTerminal_) {
                plain += rest.substr(0, end + 1);
            } else {
                // Text before the code must be out before the attributes change, or it would take
                // on the new colour.
                show(plain);
                plain.clear();
                apply(rest.substr(2, end - 2));
            }
            rest.remove_prefix(end + 1);
        }
        // A character cut at the end of this write is held back, since converting half of it would
        // show replacement characters.
        const std::size_t complete = completeLength(plain);
        show(std::string_view(plain).substr(0, complete));
        pending_ = plain.substr(complete) + std::string(rest);
    }

private:
    // Length of the leading part that holds no unfinished UTF-8 sequence.
    static std::size_t completeLength(std::string_view text) {
        // Steps back over at most four bytes to the last lead byte and compares the length it
        // announces with what is there. For "a\xc3" the lead byte needs 2 bytes but has 1, so the
        // result is 1 and \xc3 waits.
        std::size_t start = text.size();
        for (int back = 0; back < 4 && start > 0; ++back) {
            const auto c = static_cast<unsigned char>(text[start - 1]);
            if ((c & 0xC0) != 0x80) {
                const std::size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
                return text.size() - (start - 1) >= need ? text.size() : start - 1;
            }
            --start;
        }
        // No lead byte within reach means invalid text, which is passed on rather than held
        // forever.
        return text.size();
    }

    void show(std::string_view utf8) {
        const std::wstring wide = Widen(utf8);
        std::size_t done = 0;
        while (done < wide.size()) {
            DWORD written = 0;
            // The console may take only part of the text, so the loop goes on from there; on a
            // failure the rest is dropped.
            if (!::WriteConsoleW(handle_, wide.data() + done, static_cast<DWORD>(wide.size() - done), &written, nullptr) ||
                written == 0) {
                return;
            }
            done += written;
        }
    }

    void apply(std::string_view parameters) {
        // ESC[m without a number means the same as ESC[0m, a reset.
        if (parameters.empty()) parameters = "0";
        while (true) {
            const std::size_t semicolon = parameters.find(';');
            const std::string_view number = parameters.substr(0, semicolon);
            int code = 0;
            for (char c : number) code = code * 10 + (c - '0');
            if (code == 0) current_ = original_;
            else if (code == 1) current_ |= FOREGROUND_INTENSITY;
            else if (code == 39) current_ = static_cast<WORD>((current_ & ~0x7) | (original_ & 0x7));
            else if (code >= 30 && code <= 37) {
                // The bit order differs from the console's, so each bit is mapped by itself: 33
                // gives 3, red and green, which shows as yellow.
                const int ansi = code - 30;  // bits: red 1, green 2, blue 4
                const WORD colour = static_cast<WORD>(((ansi & 1) ? FOREGROUND_RED : 0) |
                                                      ((ansi & 2) ? FOREGROUND_GREEN : 0) |
                                                      ((ansi & 4) ? FOREGROUND_BLUE : 0));
                // Only the three colour bits are replaced, so "1;31" keeps the intensity set by 1
                // and gives bright red.
                current_ = static_cast<WORD>((current_ & ~0x7) | colour);
            }
            if (semicolon == std::string_view::npos) break;
            parameters.remove_prefix(semicolon + 1);
        }
        ::SetConsoleTextAttribute(handle_, current_);
    }

    HANDLE handle_;
    bool virtualTerminal_ = false;
    WORD original_ = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
    WORD current_ = original_;
    std::string pending_;
};

// The writer for a descriptor is made at first use and kept until the process ends, because its
// pending bytes and colour must outlast a single call. Null means that the descriptor is no
// console or not an output.
ConsoleWriter* consoleWriter(int fd) {
    static ConsoleWriter* writers[3] = {};
    static bool checked[3] = {};
    if (fd != StdoutFd && fd != StderrFd) return nullptr;
    if (!checked[fd]) {
        checked[fd] = true;
        if (HANDLE handle = handleOf(fd); isConsole(handle)) writers[fd] = new ConsoleWriter(handle);
    }
    return writers[fd];
}

// Console input arrives as UTF-16 lines; it is handed out as UTF-8 bytes with
// "\n" line ends.
std::string consoleInput;

int readConsoleByte(HANDLE handle, char& byte) {
    // Loops because a chunk of nothing but "\r" adds no bytes. A line "ab\r\n" is stored as "ab\n"
    // and serves three calls.
    while (consoleInput.empty()) {
        wchar_t buffer[256];
        DWORD n = 0;
        if (!::ReadConsoleW(handle, buffer, 256, &n, nullptr)) return -1;
        if (n == 0) return 0;
        for (const char c : Narrow(std::wstring_view(buffer, n))) {
            if (c != '\r') consoleInput += c;
        }
    }
    byte = consoleInput.front();
    consoleInput.erase(0, 1);
    return 1;
}

// What an interrupt needs to put the console back.
std::atomic<HANDLE> hiddenHandle{nullptr};
DWORD savedMode = 0;

void restoreConsole() {
    if (HANDLE handle = hiddenHandle.load()) ::SetConsoleMode(handle, savedMode);
}

}  // namespace

bool IsTerminal(int fd) { return isConsole(handleOf(fd)); }

int ReadByte(int fd, char& byte) {
    const HANDLE handle = handleOf(fd);
    if (isConsole(handle)) return readConsoleByte(handle, byte);
    DWORD n = 0;
    // A pipe whose writer has closed it reports a broken pipe, which is the normal end of input
    // here.
    if (!::ReadFile(handle, &byte, 1, &n, nullptr)) return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    return n == 1 ? 1 : 0;
}

void WriteAll(int fd, std::string_view data) {
    if (ConsoleWriter* console = consoleWriter(fd)) {
        console->Write(data);
        return;
    }
    // Not a console: the bytes exactly as given, "\n" line ends included.
    const HANDLE handle = handleOf(fd);
    while (!data.empty()) {
        DWORD written = 0;
        // Zero bytes written counts as a failure, since the loop would otherwise never end.
        if (!::WriteFile(handle, data.data(), static_cast<DWORD>(data.size()), &written, nullptr) || written == 0) return;
        data.remove_prefix(written);
    }
}

// Windows has no SIGPIPE; a write to a closed pipe simply fails.
void IgnoreBrokenPipe() {}

HiddenInput::HiddenInput(int fd) : fd_(fd) {
    const HANDLE handle = handleOf(fd);
    DWORD mode = 0;
    if (!::GetConsoleMode(handle, &mode)) return;
    savedMode = mode;
    restoreOnInterrupt_.emplace(OnInterrupt::Run(restoreConsole));
    // Set after savedMode, because restoreConsole applies savedMode once this handle is not null.
    hiddenHandle = handle;
    const DWORD hidden = (mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT;
    if (!::SetConsoleMode(handle, hidden)) {
        hiddenHandle = nullptr;
        restoreOnInterrupt_.reset();
        return;
    }
    active_ = true;
}

HiddenInput::~HiddenInput() {
    // Without a successful mode change there is nothing to undo.
    if (!active_) return;
    ::SetConsoleMode(handleOf(fd_), savedMode);
    hiddenHandle = nullptr;
}

}  // namespace platform
