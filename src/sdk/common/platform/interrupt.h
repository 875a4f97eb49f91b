#pragma once

// What an interrupt (Ctrl-C, or a request to terminate the process) must
// undo before the process ends: a terminal mode to put back, files and
// folders that a half-done operation has written. While at least one guard
// lives, an interrupt runs every registered undo and ends the process with
// InterruptedExitStatus. An interrupt the process was started
// to ignore stays ignored.

#include <string>

namespace platform {

inline constexpr int InterruptedExitStatus = 2;

class OnInterrupt {
public:
    using Action = void (*)();

    // Calls action on an interrupt. It runs in a signal handler, so it may
    // only make calls that are safe there (no allocation, no locks).
    static OnInterrupt Run(Action action);
    // Removes the file, or the folder with everything below it, at path.
    // Nothing is removed when the guard simply ends.
    static OnInterrupt Remove(const std::string& path);

    OnInterrupt(OnInterrupt&& other) noexcept;
    OnInterrupt& operator=(OnInterrupt&&) = delete;
    OnInterrupt(const OnInterrupt&) = delete;
    OnInterrupt& operator=(const OnInterrupt&) = delete;
    ~OnInterrupt();

    // False when the guard could not be registered (too many at once, or a
    // path too long to keep).
    bool Active() const { return slot_ >= 0; }

private:
    explicit OnInterrupt(int slot) : slot_(slot) {}
    int slot_;
};

// While one lives, interrupts wait: one that arrives meanwhile is handled
// when the last ends. For a step that makes something and then registers
// its undo, which an interrupt must not split. (Windows hands an interrupt
// to a thread of its own, so there it holds nothing back.)
class InterruptsHeldBack {
public:
    InterruptsHeldBack();
    ~InterruptsHeldBack();
    InterruptsHeldBack(const InterruptsHeldBack&) = delete;
    InterruptsHeldBack& operator=(const InterruptsHeldBack&) = delete;
};

}  // namespace platform
