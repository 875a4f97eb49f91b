// nb login -u on a real pseudo-terminal: the password typed at the prompt
// is not echoed, and the terminal gets its echo back afterwards.

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/e2e.h"

namespace {

using testsupport::HalvoSim;
using testsupport::Host;

bool echoOn(int fd) {
    struct termios mode {};
    ::tcgetattr(fd, &mode);
    return (mode.c_lflag & ECHO) != 0;
}

// Everything the terminal shows until the child closes it or a second
// passes without output.
std::string drain(int master) {
    std::string out;
    char buffer[512];
    for (;;) {
        struct pollfd p {master, POLLIN, 0};
        // A second of silence or an error ends the reading.
        if (::poll(&p, 1, 1000) <= 0) break;
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        // On Linux, reading the master fails once the last slave descriptor is closed, so this is
        // the normal end after the child exits.
        if (n <= 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

TEST(NbLoginOnTerminal, ThePasswordIsNotEchoed) {
    HalvoSim sim({"--user", "alice:pw-typed-9d41"});
    Host host(sim);
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    // Echo has to be on at the start; otherwise finding it off later would say nothing about nb.
    ASSERT_TRUE(echoOn(slave));

    // The child gets just what is listed here. The sanitizer options are passed on so that an
    // instrumented nb runs with the same settings as the test.
    std::vector<std::string> env = {"PATH=/usr/bin:/bin"};
    for (const auto& [name, value] : host.Env({{"NUBIRA_COLOR", "false"}})) env.push_back(name + "=" + value);
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    }
    const std::vector<std::string> args = {NB_BINARY, "login", "-a", sim.PlatformEndpoint(), "-u", "alice"};

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setsid();
        // Makes the terminal the child's standard input, output and error, as for a user at a
        // prompt.
        for (int fd = 0; fd < 3; ++fd) ::dup2(slave, fd);
        ::close(master);
        ::close(slave);
        // execve needs arrays of pointers that end in a null pointer. The strings they point into
        // stay alive in the child's copy of the vectors.
        std::vector<char*> argv, envp;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }

    // The prompt is up once echo is off; then the user types.
    bool hidden = false;
    // Waits up to 1000 times 10 ms, about ten seconds. Text written before echo is off would be
    // shown by the terminal itself and fail the test wrongly.
    for (int i = 0; i < 1000 && !hidden; ++i) {
        hidden = !echoOn(slave);
        if (!hidden) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(hidden) << "echo stayed on while the password was read";
    const std::string typed = "pw-typed-9d41\n";
    ASSERT_EQ(::write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    ::close(slave);
    // The slave is closed above so that the child holds the last one. Reading comes before
    // waitpid, as a child with a full terminal buffer could not finish.
    const std::string screen = drain(master);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(master);

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << screen;
    EXPECT_NE(screen.find("Password> "), std::string::npos) << screen;
    EXPECT_NE(screen.find("OK"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("pw-typed-9d41"), std::string::npos) << "the password was echoed:\n" << screen;
}

}  // namespace
