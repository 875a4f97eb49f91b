#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "sdk/common/platform/interrupt.h"

namespace platform {

namespace {

// The registry is read by the signal handler, which may run on any thread
// (libcurl starts a resolver thread): a slot's content is written before it
// is marked ready and never changed while it is.
enum SlotState : int { freeSlot, filling, ready };

struct Slot {
    std::atomic<int> state{freeSlot};
    OnInterrupt::Action action = nullptr;
    char path[PATH_MAX];
};

constexpr int slotCount = 8;
Slot slots[slotCount];
int registered = 0;  // changed only by the thread that registers

constexpr int handledSignals[] = {SIGINT, SIGTERM};
struct sigaction previous[std::size(handledSignals)];
bool replaced[std::size(handledSignals)];

// Deep enough for any configuration archive; each level costs a buffer on
// the stack of the interrupted thread.
constexpr int maxTreeDepth = 32;

bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Removes name below the folder parent, and everything below it, with calls
// that are safe in a signal handler (no opendir, which allocates).
void removeTree(int parent, const char* name, int depth) {
    if (::unlinkat(parent, name, 0) == 0 || errno == ENOENT || depth >= maxTreeDepth) return;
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

extern "C" void undoAndExit(int) {
    for (Slot& slot : slots) {
        if (slot.state.load(std::memory_order_acquire) != ready) continue;
        if (slot.action) {
            slot.action();
        } else {
            removeTree(AT_FDCWD, slot.path, 0);
        }
    }
    ::_exit(interruptedExitStatus);
}

void installHandler() {
    struct sigaction action{};
    action.sa_handler = undoAndExit;
    sigemptyset(&action.sa_mask);
    for (int signal : handledSignals) sigaddset(&action.sa_mask, signal);
    for (std::size_t i = 0; i < std::size(handledSignals); ++i) {
        replaced[i] = ::sigaction(handledSignals[i], nullptr, &previous[i]) == 0 &&
                      previous[i].sa_handler != SIG_IGN &&
                      ::sigaction(handledSignals[i], &action, nullptr) == 0;
    }
}

void restoreHandlers() {
    for (std::size_t i = 0; i < std::size(handledSignals); ++i) {
        if (replaced[i]) ::sigaction(handledSignals[i], &previous[i], nullptr);
        replaced[i] = false;
    }
}

int acquire(OnInterrupt::Action action, const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    for (int i = 0; i < slotCount; ++i) {
        int expected = freeSlot;
        if (!slots[i].state.compare_exchange_strong(expected, filling)) continue;
        slots[i].action = action;
        std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
        slots[i].state.store(ready, std::memory_order_release);
        if (registered++ == 0) installHandler();
        return i;
    }
    return -1;
}

}  // namespace

OnInterrupt OnInterrupt::Run(Action action) { return OnInterrupt(acquire(action, "")); }

OnInterrupt OnInterrupt::Remove(const std::string& path) { return OnInterrupt(acquire(nullptr, path)); }

OnInterrupt::OnInterrupt(OnInterrupt&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }

OnInterrupt::~OnInterrupt() {
    if (slot_ < 0) return;
    slots[slot_].state.store(freeSlot, std::memory_order_release);
    if (--registered == 0) restoreHandlers();
}

}  // namespace platform
