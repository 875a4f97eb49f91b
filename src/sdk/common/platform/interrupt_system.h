#pragma once

// The undo registry of interrupt.h is shared (interrupt.cpp); each system
// supplies how its interrupt handler is put in place and taken away, and how
// a folder is removed from inside that handler.

#include <cstddef>

namespace platform {

// The longest path (in UTF-8 bytes, with its terminating zero) a guard keeps.
inline constexpr std::size_t MaxInterruptPath = 4096;

// Called when the first guard is registered and when the last one ends.
void InstallInterruptHandler();
void RestoreInterruptHandler();

// Removes the file, or the folder with everything below it, at path, with
// only the calls that are allowed in the system's interrupt handler.
void RemoveTreeOnInterrupt(const char* path);

// Runs every registered undo; the system's handler calls it, then ends the
// process with InterruptedExitStatus.
void RunInterruptUndos();

}  // namespace platform
