/*
 * Reads and writes descriptors, retrying interrupted calls, and switches terminal echo off for the
 * life of a HiddenInput. The constructor saves the mode in file-level state, because a signal
 * handler gets no object to work on. Either the destructor or the handler for SIGINT and SIGTERM
 * then puts that mode back.
 */
#include "sdk/common/platform/terminal.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

// What the signal handler needs to put the terminal back. Only one hidden
// read runs at a time in this single-threaded program.
int hiddenFd = -1;
struct termios savedMode;
struct sigaction previousInt;
struct sigaction previousTerm;

// _exit runs no destructors, so the mode has to be restored here; the process ends with status 2.
extern "C" void restoreAndExit(int) {
    // tcsetattr and _exit are async-signal-safe.
    if (hiddenFd >= 0) ::tcsetattr(hiddenFd, TCSANOW, &savedMode);
    ::_exit(2);
}

}  // namespace

bool isTerminal(int fd) { return fd >= 0 && ::isatty(fd) == 1; }

int readByte(int fd, char& byte) {
    for (;;) {
        const ssize_t n = ::read(fd, &byte, 1);
        if (n == 1) return 1;
        if (n == 0) return 0;
        if (errno != EINTR) return -1;
    }
}

void writeAll(int fd, std::string_view data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

void ignoreBrokenPipe() { ::signal(SIGPIPE, SIG_IGN); }

HiddenInput::HiddenInput(int fd) : fd_(fd) {
    struct termios mode;
    if (::tcgetattr(fd, &mode) != 0) return;
    savedMode = mode;
    // Set after savedMode, since the handler applies savedMode as soon as hiddenFd is 0 or more.
    hiddenFd = fd;

    // The handlers go in before echo goes off, so a signal in between still restores the mode.
    struct sigaction action{};
    action.sa_handler = restoreAndExit;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &previousInt);
    ::sigaction(SIGTERM, &action, &previousTerm);

    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    mode.c_lflag |= ICANON | ISIG;
    mode.c_iflag |= ICRNL;
    if (::tcsetattr(fd, TCSANOW, &mode) != 0) {
        ::sigaction(SIGINT, &previousInt, nullptr);
        ::sigaction(SIGTERM, &previousTerm, nullptr);
        // active_ stays false, so the destructor leaves the mode and the handlers alone.
        hiddenFd = -1;
        return;
    }
    active_ = true;
}

HiddenInput::~HiddenInput() {
    if (!active_) return;
    ::tcsetattr(fd_, TCSANOW, &savedMode);
    ::sigaction(SIGINT, &previousInt, nullptr);
    ::sigaction(SIGTERM, &previousTerm, nullptr);
    hiddenFd = -1;
}

}  // namespace platform
