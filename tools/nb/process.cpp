/*
 * Starts other programs in two ways: as a child whose standard output is collected under a time
 * limit, or in place of the current process.
 */
#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace nb {

namespace {

// The pointers refer to the strings in args, so the caller must keep args alive and unchanged
// until execv.
std::vector<char*> argvOf(const std::string& program, std::vector<std::string>& args) {
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    return argv;
}

}  // namespace

Result<std::string> CaptureOutput(const std::string& program, const std::vector<std::string>& arguments,
                                  std::chrono::seconds timeout) {
    std::vector<std::string> args = arguments;
    std::vector<char*> argv = argvOf(program, args);
    int out[2];
    // Both ends close on exec, but the copy dup2 makes as standard output stays open in the
    // program.
    if (pipe2(out, O_CLOEXEC) != 0) return Fail(std::string("cannot create a pipe: ") + std::strerror(errno));
    pid_t child = fork();
    if (child < 0) return Fail(std::string("cannot start ") + program + ": " + std::strerror(errno));
    if (child == 0) {
        dup2(out[1], 1);
        execv(program.c_str(), argv.data());
        // _exit skips the exit handlers and buffered output that the child inherited from nb.
        _exit(127);
    }
    // While the parent held this end open, read would never report the end of the output.
    close(out[1]);
    std::string output;
    // The deadline covers the whole run; new output does not extend it.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    bool timedOut = false;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{out[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) == 0) {
            timedOut = true;
            kill(child, SIGKILL);
            break;
        }
        char buffer[8192];
        ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        output.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    int status = 0;
    // Also reaps a child that was killed for being late.
    waitpid(child, &status, 0);
    if (timedOut) return Fail(program + " did not answer within " + std::to_string(timeout.count()) + " seconds");
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return Fail("cannot run " + program);
    // A death by signal is reported as 128 plus its number, so signal 9 gives 137.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return Fail(program + " ended with status " +
                    std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)));
    return output;
}

Error ExecPlugin(const std::string& program, const std::string& pluginNamespace, const std::vector<std::string>& arguments) {
    std::vector<std::string> args = arguments;
    std::vector<char*> argv = argvOf(program, args);
    // execv passes on the current environment, so the variable must be set before it.
    setenv("NUBIRA_PLUGIN_NAMESPACE", pluginNamespace.c_str(), 1);
    execv(program.c_str(), argv.data());
    return Error("cannot run " + program + ": " + std::strerror(errno));
}

}  // namespace nb
