#include <windows.h>

#include <filesystem>

#include "sdk/common/platform/interrupt.h"
#include "sdk/common/platform/interrupt_system.h"
#include "sdk/common/platform/paths.h"

namespace platform {

namespace {

// Windows runs a console control handler on a thread of its own, where
// ordinary calls are allowed. A closed console window, a logoff and a
// shutdown end the process as Ctrl-C does, and must leave nothing behind
// either.
BOOL WINAPI undoAndExit(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT &&
        event != CTRL_LOGOFF_EVENT && event != CTRL_SHUTDOWN_EVENT) {
        return FALSE;
    }
    RunInterruptUndos();
    ::ExitProcess(InterruptedExitStatus);
}

}  // namespace

void RemoveTreeOnInterrupt(const char* path) {
    std::error_code ignored;
    std::filesystem::remove_all(ToPath(path), ignored);
}

InterruptsHeldBack::InterruptsHeldBack() = default;
InterruptsHeldBack::~InterruptsHeldBack() = default;

void InstallInterruptHandler() { ::SetConsoleCtrlHandler(undoAndExit, TRUE); }

void RestoreInterruptHandler() { ::SetConsoleCtrlHandler(undoAndExit, FALSE); }

}  // namespace platform
