/*
 * Accepts connections on one background thread and serves them one after another: read a request,
 * store its bytes, send the configured answer. The constructors fill the shared state before start
 * launches that thread, so the answer's settings need no lock; the stored requests are guarded by
 * a mutex and the sent counter is atomic. Stopping goes through a pipe: the destructor writes one
 * byte that is never read back, so from then on each wait sees it at once and the thread unwinds
 * to its end.
 */
#include "support/raw_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace testsupport {

namespace {

// Bytes of the request expected after the head, or npos for chunked.
std::size_t bodyLength(const std::string& head, bool& chunked) {
    // Header names are matched in lower case, and with the line break in front, so that a name
    // such as X-Content-Length is not taken for the real one.
    std::string lower = head;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    chunked = lower.find("\r\ntransfer-encoding: chunked") != std::string::npos;
    const std::size_t at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos) return 0;
    // The 17 skips the line break (2), the name (14) and the colon (1); strtoul passes over the
    // space and stops at the first character that is no digit.
    return std::strtoul(lower.c_str() + at + 17, nullptr, 10);
}

// Without the blank line nothing is decided yet. With "Content-Length: 5" and the blank line found
// at offset 40, the request is complete from 40 + 4 + 5 = 49 bytes on.
bool complete(const std::string& data) {
    const std::size_t end = data.find("\r\n\r\n");
    if (end == std::string::npos) return false;
    bool chunked = false;
    const std::size_t length = bodyLength(data.substr(0, end + 2), chunked);
    // The search starts at the blank line itself, whose second line break can serve as the one
    // before the 0, so an empty chunked body is found too.
    if (chunked) return data.find("\r\n0\r\n\r\n", end) != std::string::npos || data.ends_with("0\r\n\r\n");
    return data.size() >= end + 4 + length;
}

}  // namespace

struct RawServer::State {
    std::vector<std::string> pieces;
    std::chrono::milliseconds pause{0};
    // Has no default: each constructor sets it before start.
    Mode mode;
    std::string repeated;
    std::uint64_t repeatUpTo = 0;
    std::atomic<std::uint64_t> repeatedSent{0};
    int listener = -1;
    int wake[2] = {-1, -1};
    int port = 0;
    std::thread thread;
    mutable std::mutex mutex;
    std::vector<std::string> requests;

    // Waits for fd to be readable; false when the server is stopping.
    bool WaitReadable(int fd) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wake[0], POLLIN, 0}};
        while (true) {
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            // The pipe is looked at first, so stopping wins over data that is waiting. A hangup or
            // error on fd also counts as readable, and the caller's next recv or accept reports
            // it.
            if (fds[1].revents) return false;
            if (fds[0].revents) return true;
        }
    }

    // Sleeps for limit (negative: forever); true when the server is stopping.
    bool WaitWake(std::chrono::milliseconds limit) {
        pollfd fd{wake[0], POLLIN, 0};
        return ::poll(&fd, 1, static_cast<int>(limit.count())) > 0;
    }

    // Sends all of bytes; false when the peer is gone or the server is
    // stopping (a peer that stops reading does not hold the server up).
    bool SendAll(int client, const std::string& bytes) {
        // An empty string skips the loop and succeeds, which is how "" as the response closes the
        // connection without a byte.
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            pollfd fds[2] = {{client, POLLOUT, 0}, {wake[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            if (fds[1].revents) return false;
            // MSG_NOSIGNAL turns a vanished peer into an error instead of a SIGPIPE that would end
            // the test process. MSG_DONTWAIT keeps a large send from blocking where the pipe could
            // not interrupt it; what did not fit goes out in the next round.
            const ssize_t n = ::send(client, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    void Serve(int client) {
        std::string data;
        char buffer[65536];
        // Leaves the loop on a complete request or when the client closes or fails; in the latter
        // case the partial bytes, possibly none, are still recorded. A stop returns without
        // recording.
        while (!complete(data)) {
            if (!WaitReadable(client)) return;
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            data.append(buffer, static_cast<std::size_t>(n));
        }
        {
            std::lock_guard lock(mutex);
            requests.push_back(data);
        }
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (i > 0 && WaitWake(pause)) return;
            if (!SendAll(client, pieces[i])) break;
        }
        // The limit is checked before a whole copy, so the total may pass it: 1000 bytes repeated
        // up to 2500 go out three times, 3000 in all. A copy cut off midway is not counted.
        while (!repeated.empty() && repeatedSent < repeatUpTo && SendAll(client, repeated)) {
            repeatedSent += repeated.size();
        }
        if (mode == Mode::Hang) {
            WaitWake(std::chrono::milliseconds(-1));
            return;
        }
        ::shutdown(client, SHUT_WR);
        // Let the peer read everything before the socket goes.
        while (WaitReadable(client) && ::recv(client, buffer, sizeof buffer, 0) > 0) {
        }
    }

    void Run() {
        while (WaitReadable(listener)) {
            const int client = ::accept(listener, nullptr, nullptr);
            // A connection may be gone again before it is accepted, so a failure here goes back to
            // waiting.
            if (client < 0) continue;
            Serve(client);
            ::close(client);
        }
    }
};

// With Mode::Hang the response is dropped and no piece is sent: the client gets silence, not a
// partial answer.
RawServer::RawServer(std::string response, Mode mode)
    : RawServer(mode == Mode::Hang ? std::vector<std::string>{} : std::vector<std::string>{std::move(response)},
                std::chrono::milliseconds(0), mode) {}

RawServer::RawServer(std::vector<std::string> pieces, std::chrono::milliseconds pause, Mode mode)
    : state_(std::make_unique<State>()) {
    state_->pieces = std::move(pieces);
    state_->pause = pause;
    state_->mode = mode;
    start();
}

RawServer::RawServer(std::string head, std::string repeated, std::uint64_t upTo) : state_(std::make_unique<State>()) {
    state_->pieces = {std::move(head)};
    state_->mode = Mode::Answer;
    state_->repeated = std::move(repeated);
    state_->repeatUpTo = upTo;
    start();
}

// On failure the test is marked failed and no thread starts; the port stays 0 and the destructor
// copes with whatever was opened.
void RawServer::start() {
    State& s = *state_;
    if (::pipe(s.wake) != 0) {
        ADD_FAILURE() << "raw server: pipe failed";
        return;
    }
    s.listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port is left at 0, so the system picks a free one; getsockname then writes it back into
    // address.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (s.listener < 0 || ::bind(s.listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(s.listener, 16) != 0 ||
        ::getsockname(s.listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ADD_FAILURE() << "raw server: cannot listen on a loopback port";
        return;
    }
    s.port = ntohs(address.sin_port);
    s.thread = std::thread([&s] { s.Run(); });
}

RawServer::~RawServer() {
    State& s = *state_;
    if (s.wake[1] >= 0) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t n = ::write(s.wake[1], &byte, 1);
    }
    // The join comes before the closes, since the thread polls these descriptors until it ends.
    if (s.thread.joinable()) s.thread.join();
    for (int fd : {s.listener, s.wake[0], s.wake[1]}) {
        if (fd >= 0) ::close(fd);
    }
}

int RawServer::Port() const { return state_->port; }

std::string RawServer::URL() const { return "http://127.0.0.1:" + std::to_string(state_->port); }

std::vector<std::string> RawServer::Requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}

std::uint64_t RawServer::RepeatedBytesSent() const { return state_->repeatedSent; }

}  // namespace testsupport
