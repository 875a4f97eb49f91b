#include <windows.h>

#include <filesystem>
#include <mutex>
#include <string>

#include "sdk/common/platform/interrupt.h"
#include "sdk/common/platform/paths.h"

namespace platform {

namespace {

// Windows runs a console control handler on a thread of its own, where
// ordinary calls are allowed; the lock keeps registrations whole.
struct Slot {
    bool used = false;
    OnInterrupt::Action action = nullptr;
    std::string path;
};

constexpr int slotCount = 8;
Slot slots[slotCount];
int registered = 0;
std::mutex lock;

BOOL WINAPI undoAndExit(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    {
        std::lock_guard guard(lock);
        for (const Slot& slot : slots) {
            if (!slot.used) continue;
            if (slot.action) {
                slot.action();
            } else {
                std::error_code ignored;
                std::filesystem::remove_all(toPath(slot.path), ignored);
            }
        }
    }
    ::ExitProcess(interruptedExitStatus);
}

int acquire(OnInterrupt::Action action, const std::string& path) {
    std::lock_guard guard(lock);
    for (int i = 0; i < slotCount; ++i) {
        if (slots[i].used) continue;
        slots[i] = Slot{true, action, path};
        if (registered++ == 0) ::SetConsoleCtrlHandler(undoAndExit, TRUE);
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
    std::lock_guard guard(lock);
    slots[slot_] = Slot{};
    if (--registered == 0) ::SetConsoleCtrlHandler(undoAndExit, FALSE);
}

}  // namespace platform
