#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// A loopback server that speaks bytes instead of HTTP, for what a real HTTP
// server will not do: it records every request exactly as it arrived (so a
// test can see empty headers and header order), then answers with the given
// bytes, as they are, and closes the connection. That makes truncated bodies,
// connections closed without an answer ("" as the response) and answers that
// never come (Mode::Hang) easy to produce. An answer given in pieces is sent
// with a pause before each piece after the first, so that it trickles; with
// Mode::Hang the connection then stays open without another byte.
class RawServer {
public:
    enum class Mode { Answer, Hang };

    explicit RawServer(std::string response, Mode mode = Mode::Answer);
    RawServer(std::vector<std::string> pieces, std::chrono::milliseconds pause, Mode mode);
    // Answers with head, then the body repeated until upTo bytes of it have
    // gone out or the client stops reading: for the client, an answer that
    // does not end.
    RawServer(std::string head, std::string repeated, std::uint64_t upTo);
    ~RawServer();
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    int Port() const;
    std::string URL() const;  // "http://127.0.0.1:PORT"
    // Each request's bytes: head and (by Content-Length or chunked) body.
    std::vector<std::string> Requests() const;
    // Bytes of the repeated body sent so far.
    std::uint64_t RepeatedBytesSent() const;

private:
    void start();

    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace testsupport
