// Hidden input on a real pseudo-terminal.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <sstream>
#include <thread>

#include "sdk/nubira/terminal/color.h"
#include "sdk/nubira/terminal/ui.h"

namespace {

// Runs the UI's questions on a real pseudo-terminal: the UI reads the slave end while the test
// types into the master end, and the slave's mode flags tell whether echo is on. The hidden-input
// tests wait for echo to go off before they type or send a signal, as that shows the reader has
// taken over the terminal. Pty closes both ends when a test returns, early or not.
struct Pty {
    Pty() {
        // With both ends at -1 the ASSERT_GE in each test stops it, and the destructor has nothing
        // to close.
        if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) master = slave = -1;
    }
    ~Pty() {
        if (master >= 0) ::close(master);
        if (slave >= 0) ::close(slave);
    }
    bool EchoOn() const {
        struct termios mode {};
        ::tcgetattr(slave, &mode);
        return (mode.c_lflag & ECHO) != 0;
    }
    // Waits up to five seconds for the reader to switch echo off.
    bool WaitForEchoOff() const {
        for (int i = 0; i < 500; ++i) {
            if (!EchoOn()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // Whatever the terminal has written back (its echo), without blocking long.
    std::string Drain() const {
        std::string out;
        char buffer[256];
        while (true) {
            struct pollfd p {master, POLLIN, 0};
            // A timeout (0) and an error (-1) both end the loop, so a silent terminal costs one
            // wait of 100 ms.
            if (::poll(&p, 1, 100) <= 0) break;
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0) break;
            out.append(buffer, static_cast<std::size_t>(n));
        }
        return out;
    }
    int master = -1;
    int slave = -1;
};

TEST(AskForPasswordOnTerminal, NothingIsEchoedAndSpacesAreKept) {
    Pty pty;
    ASSERT_GE(pty.master, 0);
    terminal::SetColorsEnabled(false);
    std::ostringstream out;
    terminal::TerminalUI ui(pty.slave, out);
    ASSERT_TRUE(pty.EchoOn());

    // AskForPassword blocks until a line arrives, so it runs on a second thread while this one
    // types.
    auto answer = std::async(std::launch::async, [&] { return ui.AskForPassword("Password"); });
    ASSERT_TRUE(pty.WaitForEchoOff());
    const std::string typed = "  pa ss  \n";
    ASSERT_EQ(::write(pty.master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(answer.get(), "  pa ss  ");
    EXPECT_EQ(out.str(), "Password> \n");
    EXPECT_EQ(pty.Drain().find("pa ss"), std::string::npos);
    EXPECT_TRUE(pty.EchoOn());
}

TEST(PromptOnTerminal, VisibleAnswerIsNotRepeated) {
    Pty pty;
    ASSERT_GE(pty.master, 0);
    terminal::SetColorsEnabled(false);
    std::ostringstream out;
    terminal::TerminalUI ui(pty.slave, out);
    const std::string typed = " name \n";
    // Typed before anyone reads: the terminal holds the line until the prompt asks for it.
    ASSERT_EQ(::write(pty.master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    std::string answer;
    ASSERT_TRUE(ui.Prompt("Name", nullptr).Resolve(&answer));
    EXPECT_EQ(answer, "name");
    // The terminal showed the answer; the UI adds nothing after the question.
    EXPECT_EQ(out.str(), "Name> ");
}

TEST(AskForPasswordOnTerminal, InterruptRestoresEchoAndExitsWithTwo) {
    Pty pty;
    ASSERT_GE(pty.master, 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The interrupt ends the whole process, so the question runs in a child. A normal return exits
    // with 0, which keeps it apart from the 2 expected below.
    if (child == 0) {
        std::ostringstream out;
        terminal::TerminalUI ui(pty.slave, out);
        (void)ui.AskForPassword("Password");
        ::_exit(0);
    }
    ASSERT_TRUE(pty.WaitForEchoOff());
    ASSERT_EQ(::kill(child, SIGINT), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    // The parent's descriptor refers to the same terminal, so it sees the mode the child left
    // behind.
    EXPECT_TRUE(pty.EchoOn());
}

}  // namespace
