/*
 * Reads bytes, writes whole texts and controls echo on POSIX descriptors. HiddenInput keeps the
 * saved mode in file-level state, where restoreTerminal, handed to OnInterrupt, can reach it
 * without an object. hiddenFd tells that function whether there is a mode to restore.
 */
#include "sdk/common/platform/terminal.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "sdk/common/platform/write_fully_posix.h"

namespace platform {

namespace {

// What an interrupt needs to put the terminal back. Only one hidden read
// runs at a time in this single-threaded program.
std::atomic<int> hiddenFd{-1};
struct termios savedMode;

void restoreTerminal() {
    // tcsetattr is async-signal-safe.
    if (const int fd = hiddenFd.load(); fd >= 0) ::tcsetattr(fd, TCSANOW, &savedMode);
}

}  // namespace

bool IsTerminal(int fd) { return fd >= 0 && ::isatty(fd) == 1; }

int ReadByte(int fd, char& byte) {
    for (;;) {
        const ssize_t n = ::read(fd, &byte, 1);
        if (n == 1) return 1;
        if (n == 0) return 0;
        if (errno != EINTR) return -1;
    }
}

void WriteAll(int fd, std::string_view data) { (void)WriteFully(fd, data); }

void IgnoreBrokenPipe() { ::signal(SIGPIPE, SIG_IGN); }

HiddenInput::HiddenInput(int fd) : fd_(fd) {
    struct termios mode;
    if (::tcgetattr(fd, &mode) != 0) return;
    savedMode = mode;
    restoreOnInterrupt_.emplace(OnInterrupt::Run(restoreTerminal));
    // Published only once savedMode is filled: until then restoreTerminal sees -1 and does
    // nothing.
    hiddenFd = fd;

    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // Line editing and Ctrl+C keep working without echo, and Enter arrives as "\n" even if the
    // terminal was in raw mode before.
    mode.c_lflag |= ICANON | ISIG;
    mode.c_iflag |= ICRNL;
    if (::tcsetattr(fd, TCSANOW, &mode) != 0) {
        hiddenFd = -1;
        restoreOnInterrupt_.reset();
        return;
    }
    active_ = true;
}

HiddenInput::~HiddenInput() {
    if (!active_) return;
    ::tcsetattr(fd_, TCSANOW, &savedMode);
    // restoreOnInterrupt_ is destroyed after this body, so a call in between finds -1 and leaves
    // the mode alone.
    hiddenFd = -1;
}

}  // namespace platform
