/*
 * Starts programs as child processes, captures what they print, and speaks plain HTTP over
 * loopback to the simulator that whole-process tests run against. ChildCommandLine prepares
 * everything before the fork; Run and the HalvoSim constructor then fork and let the child call
 * its Exec. HalvoSim reads its port from the child's first output, and its methods send their
 * requests to that port through HttpExchange. Host builds an environment that points at one
 * simulator and passes it to Run for each nb command. Most failures are reported as non-fatal
 * gtest failures or in the returned struct, so a test continues after them.
 */
#include "support/e2e.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

#include "sdk/common/json/reader.h"

// Unit tests share this file without the binaries' paths.
#ifndef HALVO_SIM_BINARY
#define HALVO_SIM_BINARY "halvo-sim"
#endif
#ifndef NB_BINARY
// Without a slash, ChildCommandLine looks the name up in PATH.
#define NB_BINARY "nb"
#endif
#ifndef PELORIN_BINARY
#define PELORIN_BINARY "pelorin-service"
#endif

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

// Sizes are compared first because std::equal reads as many characters of b as a has. The casts
// matter too: std::tolower is undefined for negative char values.
bool equalFold(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A deadline already past gives 0, so poll checks once without waiting; a negative number would
// make it wait forever. The upper bound keeps the value within int.
int millisecondsLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
}

// execve does no PATH search, so it happens here, before the fork. With PATH "/a:/b" and program
// "nb", "/a/nb" is tried, then "/b/nb". If none is executable the bare name is returned, which
// execve takes relative to the child's working directory.
std::string searchPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/bin:/bin";
    while (!rest.empty()) {
        size_t colon = rest.find(':');
        std::filesystem::path candidate = std::filesystem::path(rest.substr(0, colon)) / program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    return program;
}

// Everything a child needs, prepared before fork: after it only
// async-signal-safe calls are allowed.
struct ChildCommandLine {
    std::vector<std::string> argv, env;
    // These point into the strings of argv and env, so neither vector may change once they are
    // filled, and a copy of this object would still point into the original.
    std::vector<char*> argvPointers, envPointers;
    std::string workingDirectory;

    ChildCommandLine(const std::string& program, const std::vector<std::string>& args, const Headers& extraEnv,
              const std::filesystem::path& directory)
        : workingDirectory(directory.string()) {
        // A name with a slash is used as given. A relative one is resolved after Exec has changed
        // to workingDirectory.
        argv.push_back(program.find('/') == std::string::npos ? searchPath(program) : program);
        argv.insert(argv.end(), args.begin(), args.end());
        const char* path = std::getenv("PATH");
        env.push_back(std::string("PATH=") + (path ? path : "/usr/local/bin:/usr/bin:/bin"));
        for (const char* passed : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
            if (const char* value = std::getenv(passed)) env.push_back(std::string(passed) + "=" + value);
        for (const auto& [name, value] : extraEnv) {
            // A later entry replaces an earlier one of the same name, so PATH given in extraEnv
            // removes the default PATH. The "=" in the comparison keeps a name from matching a
            // longer one that starts with it.
            std::erase_if(env, [&](const std::string& e) { return e.starts_with(name + "="); });
            env.push_back(name + "=" + value);
        }
        // Taken last: a push_back may move the strings, and short ones keep their characters
        // inside the string object. Both lists end in the null pointer execve requires.
        for (auto& a : argv) argvPointers.push_back(a.data());
        argvPointers.push_back(nullptr);
        for (auto& e : env) envPointers.push_back(e.data());
        envPointers.push_back(nullptr);
    }

    // In the child: its own process group (so a time-out can end everything
    // it started), the given descriptors as 0, 1 and 2, then the program.
    [[noreturn]] void Exec(int in, int out, int err) {
        setpgid(0, 0);
        // The copies dup2 makes lack the close-on-exec flag, so 0, 1 and 2 stay open in the
        // program while the O_CLOEXEC originals vanish at execve.
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // 126 tells a failed change of directory from 127, a program that could not be started.
        // _exit leaves out the exit handlers and buffered output inherited from the test process.
        if (!workingDirectory.empty() && chdir(workingDirectory.c_str()) != 0) _exit(126);
        execve(argvPointers[0], argvPointers.data(), envPointers.data());
        _exit(127);
    }
};

// A child ended by SIGKILL (9) gives 137. WEXITSTATUS has a meaning only after a normal exit,
// hence the test first.
int exitStatus(int waitStatus) {
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

// A value that is not an object, an absent key and a value that is not a string all give "", so
// callers need no checks of their own.
std::string textOf(const json::Value& object, const char* key) {
    if (!object.IsObject()) return "";
    auto it = object.AsObject().find(key);
    return it != object.AsObject().end() && it->second.IsString() ? it->second.AsString() : "";
}

}  // namespace

// Feeds standard input and drains both outputs in one poll loop, so neither side can block the
// other on a full pipe, then reaps the child. Without pipes it returns the default result, with
// Status -1.
RunResult Run(const std::string& program, const std::vector<std::string>& args, const RunOptions& options) {
    ChildCommandLine commandLine(program, args, options.Env, options.WorkingDirectory);
    int in[2], out[2], err[2];
    // With O_CLOEXEC the program does not inherit the parent's ends. If it held the write end of
    // its own standard input, it would never see end of file there.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return {};
    const int outFile =
        options.StdoutFile.empty() ? -1 : open(options.StdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int inFile = options.StdinFile.empty() ? -1 : open(options.StdinFile.c_str(), O_RDONLY | O_CLOEXEC);
    pid_t child = fork();
    // A file takes the place of the pipe end. With StdoutFile nothing is written to the out pipe,
    // so the loop soon reads its end and Out stays empty.
    if (child == 0) commandLine.Exec(inFile >= 0 ? inFile : in[0], outFile >= 0 ? outFile : out[1], err[1]);
    close(in[0]);
    if (inFile >= 0) close(inFile);
    // As long as the parent holds a write end, reading the pipe never reports end of file and the
    // loop would run until the time-out.
    close(out[1]);
    close(err[1]);
    if (outFile >= 0) close(outFile);
    // Runs before the deadline is set, so its time does not count towards Timeout. Nothing is fed
    // or drained meanwhile: a callback waiting for a child that fills a pipe would hang.
    if (options.Started) options.Started(child);

    RunResult result;
    auto deadline = Clock::now() + options.Timeout;
    size_t written = 0;
    int stdinFd = in[1];
    // Without input the child gets end of file at once. Otherwise writes must not block: a child
    // stuck on its own full output would stop reading, and both processes would wait for each
    // other.
    if (options.Stdin.empty()) close(stdinFd), stdinFd = -1;
    else fcntl(stdinFd, F_SETFL, O_NONBLOCK);
    // sinks and sources share an index: 0 is standard output, 1 is standard error.
    std::string* sinks[] = {&result.Out, &result.Err};
    int sources[] = {out[0], err[0]};
    int open = 2;
    while (open > 0 || stdinFd >= 0) {
        // poll skips negative descriptors, so a closed stream is set to -1 and keeps its slot.
        pollfd fds[3] = {{sources[0], POLLIN, 0}, {sources[1], POLLIN, 0}, {stdinFd, POLLOUT, 0}};
        int ready = poll(fds, 3, millisecondsLeft(deadline));
        // The time ran out. The negative id addresses the child's whole process group; what was
        // read so far stays in the result, and Status is then usually 137.
        if (ready == 0) {
            result.TimedOut = true;
            kill(-child, SIGKILL);
            break;
        }
        // A signal can interrupt poll. The retry computes the wait from the deadline again, so
        // interruptions do not extend it.
        if (ready < 0) continue;
        for (int i = 0; i < 2; ++i) {
            // A pipe whose last writer is gone may report POLLHUP without POLLIN. It must still be
            // read, since the read returning 0 is what closes it here.
            if (sources[i] < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[8192];
            ssize_t n = read(sources[i], buffer, sizeof buffer);
            if (n > 0) sinks[i]->append(buffer, static_cast<size_t>(n));
            // Checked after a whole chunk, so Out can exceed the limit: with a limit of 100 and
            // 5000 bytes waiting, Out gets all 5000. Once the end is closed, further writes by the
            // child fail or raise SIGPIPE.
            const bool enough = i == 0 && options.StdoutReadLimit && result.Out.size() >= *options.StdoutReadLimit;
            if (n <= 0 || enough) {
                close(sources[i]);
                sources[i] = -1;
                --open;
            }
        }
        if (stdinFd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t n = write(stdinFd, options.Stdin.data() + written, options.Stdin.size() - written);
            if (n > 0) written += static_cast<size_t>(n);
            // A pipe accepts just what it has room for, so written keeps the position between
            // rounds. Closing after the last byte gives the child its end of file.
            if (n < 0 || written == options.Stdin.size()) close(stdinFd), stdinFd = -1;
        }
    }
    // Descriptors are still open here just after a time-out; the other way out of the loop has set
    // all three to -1.
    for (int fd : {sources[0], sources[1], stdinFd})
        if (fd >= 0) close(fd);
    int status = 0;
    waitpid(child, &status, 0);
    result.Status = exitStatus(status);
    return result;
}

// create_directory returns false for a name that exists, and another number is tried. The object
// therefore never adopts a directory it did not make, which matters because the destructor deletes
// the contents.
TempDir::TempDir(std::string_view prefix) {
    std::random_device random;
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
        path_ = base / (std::string(prefix) + "-" + std::to_string(getpid()) + "-" + std::to_string(random() % 1000000));
        std::error_code error;
        if (std::filesystem::create_directory(path_, error)) break;
    }
    // Replaces the mode that the umask left, which takes away all access for group and others.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
}

// The error_code overload reports failures without throwing, which a destructor must not do.
TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// Returns the first match. An absent header and an empty one both give "".
std::string HttpAnswer::Header(std::string_view name) const {
    for (const auto& [key, value] : ResponseHeaders)
        if (equalFold(key, name)) return value;
    return "";
}

// Sends one request, reads until the server closes the connection, then parses what arrived. The
// timeout starts after sending and limits the reading. A failed connect returns the defaults:
// Answered false, Status 0.
HttpAnswer HttpExchange(int port, const std::string& method, const std::string& target, const Headers& headers,
                        const std::string& body, std::chrono::milliseconds timeout) {
    HttpAnswer answer;
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0) close(fd);
        return answer;
    }
    std::string request = method + " " + target + " HTTP/1.1\r\n";
    // A Host header from the caller replaces the default, so a test can address another host name
    // on the same port.
    bool hasHost = std::any_of(headers.begin(), headers.end(), [](const auto& h) { return equalFold(h.first, "Host"); });
    if (!hasHost) request += "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    request += "Connection: close\r\n";
    for (const auto& [name, value] : headers) request += name + ": " + value + "\r\n";
    // These methods announce a length even for an empty body ("Content-Length: 0"), so the server
    // knows that none follows.
    if (!body.empty() || method == "POST" || method == "PUT" || method == "PATCH")
        request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    request += "\r\n" + body;
    for (size_t sent = 0; sent < request.size();) {
        // MSG_NOSIGNAL turns a connection closed by the server into an error instead of a SIGPIPE
        // that would end the test process. The answer is still read after that, since a server may
        // reply before taking the whole request.
        ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }

    std::string received;
    auto deadline = Clock::now() + timeout;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, millisecondsLeft(deadline)) <= 0) {
            answer.TimedOut = true;
            break;
        }
        char buffer[16384];
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        received.append(buffer, static_cast<size_t>(n));
    }
    close(fd);

    size_t headEnd = received.find("\r\n\r\n");
    if (headEnd == std::string::npos || !received.starts_with("HTTP/1.")) return answer;
    answer.Answered = true;
    // In "HTTP/1.1 404 Not Found" the first space is at 8; atoi starts at 9 and stops at the next
    // space, giving 404.
    answer.Status = std::atoi(received.c_str() + received.find(' ') + 1);
    size_t line = received.find("\r\n") + 2;
    // The last header ends exactly at headEnd, so line becomes headEnd + 2 and the loop stops.
    // Without headers it starts there and the loop is skipped.
    while (line < headEnd) {
        size_t next = received.find("\r\n", line);
        std::string header = received.substr(line, next - line);
        size_t colon = header.find(':');
        std::string value = colon == std::string::npos ? "" : header.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        answer.ResponseHeaders.emplace_back(header.substr(0, colon), value);
        line = next + 2;
    }
    answer.Body = received.substr(headEnd + 4);
    std::string length = answer.Header("Content-Length");
    // Without a length the body ends where the server closes, so a time-out is what marks it
    // incomplete. With a length of 10, 7 bytes received are incomplete, while 12 are complete and
    // cut to 10.
    if (length.empty()) {
        answer.Complete = !answer.TimedOut;
    } else {
        size_t expected = std::stoul(length);
        answer.Complete = answer.Body.size() >= expected;
        answer.Body.resize(std::min(answer.Body.size(), expected));
    }
    return answer;
}

// Starts the simulator and waits up to 30 seconds for the lines that name its ports. A failure is
// recorded but does not throw: the object exists with a port of 0.
HalvoSim::HalvoSim(std::vector<std::string> options) {
    // The prefix match also accepts a form with a value attached to the option.
    const bool kubeAPI = std::any_of(options.begin(), options.end(),
                                     [](const std::string& option) { return option.starts_with("--kube-api"); });
    // Port 0 lets the system pick a free port, so simulators can run side by side; the real number
    // is read back below.
    options.insert(options.begin(), {"--port", "0"});
    ChildCommandLine commandLine(HALVO_SIM_BINARY, options, {}, {});
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "cannot create a pipe";
        return;
    }
    int devnull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    pid_t child = fork();
    // Standard error is the test's own, so the simulator's messages show up in the test output.
    if (child == 0) commandLine.Exec(devnull, out[1], 2);
    // With this copy closed, a simulator that exits early is noticed at once as end of file, not
    // after the full wait.
    close(out[1]);
    close(devnull);
    pid_ = child;

    // The first line says where it listens: "listening on http://127.0.0.1:PORT";
    // with --kube-api the second where the Kubernetes API does.
    std::string line;
    auto deadline = Clock::now() + std::chrono::seconds(30);
    const std::size_t lines = kubeAPI ? 2 : 1;
    // Counts line ends, not reads: one read may stop in the middle of a port number.
    while (static_cast<std::size_t>(std::count(line.begin(), line.end(), '\n')) < lines) {
        pollfd p{out[0], POLLIN, 0};
        char buffer[256];
        if (poll(&p, 1, millisecondsLeft(deadline)) <= 0) break;
        ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        line.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    const std::string first = line.substr(0, line.find('\n'));
    size_t colon = first.rfind(':');
    if (first.starts_with("listening on ") && colon != std::string::npos) port_ = std::atoi(first.c_str() + colon + 1);
    if (port_ <= 0) ADD_FAILURE() << "halvo-sim did not start: " << line;
    if (!kubeAPI) return;
    const std::string prefix = "\nKubernetes API listening on https://127.0.0.1:";
    if (size_t at = line.find(prefix); at != std::string::npos) kubePort_ = std::atoi(line.c_str() + at + prefix.size());
    if (kubePort_ <= 0) ADD_FAILURE() << "halvo-sim's Kubernetes API did not start: " << line;
}

HalvoSim::~HalvoSim() {
    // pid_ is -1 when no process was started, and kill with -1 would signal every process the user
    // may signal.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    // Allows about 2 seconds (100 waits of 20 ms) for an orderly end before SIGKILL. Each way out
    // has reaped the child, so no zombie remains.
    for (int i = 0; i < 100; ++i) {
        int status;
        if (waitpid(pid_, &status, WNOHANG) == pid_) return;
        usleep(20000);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

std::string HalvoSim::URL() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::string HalvoSim::KubeAPIURL() const {
    return kubePort_ > 0 ? "https://127.0.0.1:" + std::to_string(kubePort_) : "";
}

std::string HalvoSim::PlatformEndpoint() const { return "http://api.localhost:" + std::to_string(port_); }

HttpAnswer HalvoSim::Request(const std::string& method, const std::string& target, const Headers& headers,
                             const std::string& body) const {
    return HttpExchange(port_, method, target, headers, body);
}

// Fetches new tokens on each call, so one call makes two requests to the simulator.
HttpAnswer HalvoSim::Authorized(const std::string& method, const std::string& target, const std::string& body) const {
    return Request(method, target, {{"Authorization", "Bearer " + IssueTokens().AccessToken}}, body);
}

// The defaults send {"lifetime":3600,"issuedAtOffset":0}. Failed expectations do not stop the
// test; an answer that is not JSON gives four empty tokens.
SimTokens HalvoSim::IssueTokens(int64_t lifetimeSeconds, int64_t issuedAtOffset) const {
    HttpAnswer answer = Request("POST", "/_sim/tokens", {},
                                R"({"lifetime":)" + std::to_string(lifetimeSeconds) +
                                    R"(,"issuedAtOffset":)" + std::to_string(issuedAtOffset) + "}");
    auto parsed = json::Parse(answer.Body);
    EXPECT_TRUE(answer.Status == 200 && parsed) << answer.Body;
    if (!parsed) return {};
    return {textOf(*parsed, "access_token"), textOf(*parsed, "refresh_token"), textOf(*parsed, "uaa_token"),
            textOf(*parsed, "uaa_refresh_token")};
}

// Keeps the order of the log's array and skips entries that are not objects. A header value that
// is not a string is recorded as "".
std::vector<RecordedRequest> HalvoSim::Requests() const {
    HttpAnswer answer = Request("GET", "/_sim/requests");
    auto parsed = json::Parse(answer.Body);
    std::vector<RecordedRequest> requests;
    if (!parsed || !parsed->IsArray()) {
        ADD_FAILURE() << "cannot read the request log: " << answer.Body;
        return requests;
    }
    for (const json::Value& entry : parsed->AsArray()) {
        RecordedRequest request{textOf(entry, "method"), textOf(entry, "path"), textOf(entry, "query"), {}, textOf(entry, "body")};
        if (!entry.IsObject()) continue;
        auto headers = entry.AsObject().find("headers");
        if (headers != entry.AsObject().end() && headers->second.IsObject())
            for (const auto& [name, value] : headers->second.AsObject())
                request.Headers.emplace_back(name, value.IsString() ? value.AsString() : "");
        requests.push_back(std::move(request));
    }
    return requests;
}

void HalvoSim::ClearRequests() const { EXPECT_EQ(Request("DELETE", "/_sim/requests").Status, 204); }

void HalvoSim::SetFaults(const std::string& json) const {
    HttpAnswer answer = Request("POST", "/_sim/faults", {{"Content-Type", "application/json"}}, json);
    EXPECT_EQ(answer.Status, 204) << answer.Body;
}

void HalvoSim::ClearFaults() const { EXPECT_EQ(Request("DELETE", "/_sim/faults").Status, 204); }

// Keeps a reference, so the simulator must outlive the Host.
Host::Host(const HalvoSim& sim) : sim_(sim) {}

Headers Host::Env(const Headers& extra) const {
    Headers env = {
        {"NUBIRA_HOME", home_.String()},
        {"HOME", home_.String()},
        {"PELORIN_API_ENDPOINT_DEFAULT", sim_.PlatformEndpoint()},
        {"PELORIN_PLUGIN_REPO_URL", sim_.URL() + "/nb/list/pelorin-service"},
    };
    // The list may now hold a name twice; ChildCommandLine keeps the last, which is why extra goes
    // at the end.
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

RunResult Host::Nb(const std::vector<std::string>& args, const std::string& stdinText, const Headers& extraEnv) const {
    return Run(NB_BINARY, args, {.Env = Env(extraEnv), .Stdin = stdinText});
}

void Host::Login() const {
    RunResult login = Nb({"login", "-a", sim_.PlatformEndpoint(), "--apikey", "e2e-key"});
    EXPECT_EQ(login.Status, 0) << login.Out << login.Err;
}

void Host::InstallPlugin() const {
    RunResult install = Nb({"plugin", "install", PELORIN_BINARY});
    EXPECT_EQ(install.Status, 0) << install.Out << install.Err;
}

// {"list"} becomes "nb pel list", run in the same home directory as Login and InstallPlugin.
RunResult Host::Pel(const std::vector<std::string>& args, const std::string& stdinText, const Headers& extraEnv) const {
    std::vector<std::string> line = {"pel"};
    line.insert(line.end(), args.begin(), args.end());
    return Nb(line, stdinText, extraEnv);
}

}  // namespace testsupport
