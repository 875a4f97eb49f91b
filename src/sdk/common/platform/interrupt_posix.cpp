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

// How deep the removal goes with a folder open at each level (a descriptor
// and a read buffer on the stack of the interrupted thread). A folder found
// deeper is moved up into the top folder and removed from there, so a tree
// of any depth goes with this much at most.
constexpr int MaxOpenDepth = 32;

// The removal of one tree, with calls that are safe in a signal handler (no
// opendir, which allocates). Each entry is visited once: a folder that
// cannot be emptied is given up, never tried again, so that the work stays
// in proportion to the tree's entries.
class TreeRemoval {
public:
    explicit TreeRemoval(int top) : top_(top) {}

    // Removes everything in the top folder. Folders moved up into it during
    // a pass may show up only in the next one, so it is read again while a
    // pass removed anything.
    void EmptyTop() {
        for (;;) {
            const Pass pass = removeEntries(top_, 1);
            if (!pass.seen || !pass.removed) return;
        }
    }

private:
    struct Pass {
        bool seen = false;     // any entry
        bool removed = false;  // any of them went (or moved up)
        bool failed = false;   // any of them stays
    };

    static bool isDotOrDotDot(const char* name) {
        return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
    }

    // One read of the folder from its start, removing what it finds.
    Pass removeEntries(int dir, int depth) {
        Pass pass;
        ::lseek(dir, 0, SEEK_SET);
        alignas(8) char buffer[1024];
        ssize_t n;
        while ((n = ::getdents64(dir, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < n;) {
                const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
                at += entry->d_reclen;
                if (isDotOrDotDot(entry->d_name)) continue;
                pass.seen = true;
                if (removeEntry(dir, entry->d_name, depth)) {
                    pass.removed = true;
                } else {
                    pass.failed = true;
                }
            }
        }
        if (n < 0) pass.failed = true;
        return pass;
    }

    // Removes the entry name of the folder parent, at depth below the top;
    // true when it is gone from parent.
    bool removeEntry(int parent, const char* name, int depth) {
        if (::unlinkat(parent, name, 0) == 0 || errno == ENOENT) return true;
        if (errno != EISDIR && errno != EPERM) return false;
        if (::unlinkat(parent, name, AT_REMOVEDIR) == 0 || errno == ENOENT) return true;
        if (errno != ENOTEMPTY && errno != EEXIST) return false;
        if (depth >= MaxOpenDepth) return moveUp(parent, name);
        const int dir = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (dir < 0) return false;
        // A read that misses entries removed under it leaves the folder not
        // yet empty: read again while every entry seen went.
        Pass pass;
        do {
            pass = removeEntries(dir, depth + 1);
        } while (pass.seen && !pass.failed);
        ::close(dir);
        return !pass.failed && (::unlinkat(parent, name, AT_REMOVEDIR) == 0 || errno == ENOENT);
    }

    // Moves the folder name of parent into the top folder under a name of
    // its own; names already there are skipped.
    bool moveUp(int parent, const char* name) {
        for (int attempt = 0; attempt < 64; ++attempt) {
            char moved[32] = ".deep-";
            appendNumber(moved, 6, moved_++);
            if (::renameat(parent, name, top_, moved) == 0) return true;
            if (errno != EEXIST && errno != ENOTEMPTY && errno != ENOTDIR && errno != EISDIR) return false;
        }
        return false;
    }

    // Writes the decimal digits of number at text + at, and a closing zero.
    static void appendNumber(char* text, int at, unsigned long number) {
        char digits[24];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + number % 10);
            number /= 10;
        } while (number != 0);
        while (count > 0) text[at++] = digits[--count];
        text[at] = '\0';
    }

    int top_;
    unsigned long moved_ = 0;
};

extern "C" void UndoAndExit(int) {
    RunInterruptUndos();
    ::_exit(InterruptedExitStatus);
}

}  // namespace

void RemoveTreeOnInterrupt(const char* path) {
    if (::unlinkat(AT_FDCWD, path, 0) == 0 || errno == ENOENT) return;
    const int top = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (top < 0) return;
    TreeRemoval(top).EmptyTop();
    ::close(top);
    ::unlinkat(AT_FDCWD, path, AT_REMOVEDIR);
}

namespace {

thread_local int heldBackDepth = 0;
thread_local sigset_t maskBeforeHoldingBack;

}  // namespace

InterruptsHeldBack::InterruptsHeldBack() {
    if (heldBackDepth++ > 0) return;
    sigset_t handled;
    sigemptyset(&handled);
    for (int signal : HandledSignals) sigaddset(&handled, signal);
    ::pthread_sigmask(SIG_BLOCK, &handled, &maskBeforeHoldingBack);
}

InterruptsHeldBack::~InterruptsHeldBack() {
    if (--heldBackDepth == 0) ::pthread_sigmask(SIG_SETMASK, &maskBeforeHoldingBack, nullptr);
}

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
