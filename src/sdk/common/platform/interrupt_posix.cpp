#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "sdk/common/platform/interrupt.h"
#include "sdk/common/platform/interrupt_system.h"

namespace platform {

namespace {

// A closed terminal (SIGHUP) and Ctrl-\ (SIGQUIT) end the process as surely as
// Ctrl-C does, and must leave no lock or half-written file behind either.
constexpr int HandledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction previous[std::size(HandledSignals)];
bool replaced[std::size(HandledSignals)];

// Deep enough for any configuration archive; each level costs a buffer on
// the stack of the interrupted thread.
constexpr int MaxTreeDepth = 32;

bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Removes name below the folder parent, and everything below it, with calls
// that are safe in a signal handler (no opendir, which allocates).
void removeTree(int parent, const char* name, int depth) {
    if (::unlinkat(parent, name, 0) == 0 || errno == ENOENT || depth >= MaxTreeDepth) return;
    const int dir = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return;
    alignas(8) char buffer[1024];
    // Entries removed while reading may shift the rest, so read again until
    // the folder can go.
    for (int pass = 0; pass < 4; ++pass) {
        ssize_t n;
        while ((n = ::getdents64(dir, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < n;) {
                const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
                if (!isDotOrDotDot(entry->d_name)) removeTree(dir, entry->d_name, depth + 1);
                at += entry->d_reclen;
            }
        }
        if (::unlinkat(parent, name, AT_REMOVEDIR) == 0 || errno == ENOENT) break;
        ::lseek(dir, 0, SEEK_SET);
    }
    ::close(dir);
}

extern "C" void UndoAndExit(int) {
    RunInterruptUndos();
    ::_exit(InterruptedExitStatus);
}

}  // namespace

void RemoveTreeOnInterrupt(const char* path) { removeTree(AT_FDCWD, path, 0); }

void InstallInterruptHandler() {
    struct sigaction action{};
    action.sa_handler = UndoAndExit;
    sigemptyset(&action.sa_mask);
    for (int signal : HandledSignals) sigaddset(&action.sa_mask, signal);
    for (std::size_t i = 0; i < std::size(HandledSignals); ++i) {
        replaced[i] = ::sigaction(HandledSignals[i], nullptr, &previous[i]) == 0 &&
                      previous[i].sa_handler != SIG_IGN &&
                      ::sigaction(HandledSignals[i], &action, nullptr) == 0;
    }
}

void RestoreInterruptHandler() {
    for (std::size_t i = 0; i < std::size(HandledSignals); ++i) {
        if (replaced[i]) ::sigaction(HandledSignals[i], &previous[i], nullptr);
        replaced[i] = false;
    }
}

}  // namespace platform
