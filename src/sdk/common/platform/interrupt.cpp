#include "sdk/common/platform/interrupt.h"

#include <atomic>
#include <cstring>
#include <thread>

#include "sdk/common/platform/interrupt_system.h"

namespace platform {

namespace {

// The registry is read by the interrupt handler, which may run on any
// thread (a POSIX signal lands on whichever thread, libcurl's resolver
// included; Windows starts a thread of its own): a slot's content is written
// before it is marked ready, and the handler claims a slot before it reads
// it, so a guard that ends meanwhile never hands its slot to another.
enum SlotState : int { FreeSlot, Filling, Ready, Undoing };

struct Slot {
    std::atomic<int> state{FreeSlot};
    OnInterrupt::Action action = nullptr;
    char path[MaxInterruptPath];
};

constexpr int SlotCount = 8;
Slot slots[SlotCount];
std::atomic<int> registered{0};

int acquire(OnInterrupt::Action action, const std::string& path) {
    if (path.size() >= MaxInterruptPath) return -1;
    for (int i = 0; i < SlotCount; ++i) {
        int expected = FreeSlot;
        if (!slots[i].state.compare_exchange_strong(expected, Filling)) continue;
        slots[i].action = action;
        std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
        slots[i].state.store(Ready, std::memory_order_release);
        if (registered.fetch_add(1) == 0) InstallInterruptHandler();
        return i;
    }
    return -1;
}

}  // namespace

void RunInterruptUndos() {
    for (Slot& slot : slots) {
        int expected = Ready;
        if (!slot.state.compare_exchange_strong(expected, Undoing, std::memory_order_acquire)) continue;
        if (slot.action) {
            slot.action();
        } else {
            RemoveTreeOnInterrupt(slot.path);
        }
    }
}

OnInterrupt OnInterrupt::Run(Action action) { return OnInterrupt(acquire(action, "")); }

OnInterrupt OnInterrupt::Remove(const std::string& path) { return OnInterrupt(acquire(nullptr, path)); }

OnInterrupt::OnInterrupt(OnInterrupt&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }

OnInterrupt::~OnInterrupt() {
    if (slot_ < 0) return;
    int expected = Ready;
    // A slot the handler has claimed stays claimed: the handler ends the
    // process once its undos are done.
    while (!slots[slot_].state.compare_exchange_weak(expected, FreeSlot, std::memory_order_release)) {
        if (expected == Undoing) std::this_thread::yield();
        expected = Ready;
    }
    if (registered.fetch_sub(1) == 1) RestoreInterruptHandler();
}

}  // namespace platform
