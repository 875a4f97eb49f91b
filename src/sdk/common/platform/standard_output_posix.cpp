#include "sdk/common/platform/standard_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <streambuf>

#include "sdk/common/platform/terminal.h"

namespace platform {

namespace {

class DescriptorBuffer : public std::streambuf {
public:
    explicit DescriptorBuffer(int fd) : fd_(fd) {
        // A write to a closed pipe then fails with EPIPE instead of killing
        // the process.
        ignoreBrokenPipe();
        setp(buffer_, buffer_ + sizeof buffer_);
    }
    ~DescriptorBuffer() override { sync(); }

    const std::optional<std::string>& error() const { return error_; }

protected:
    int_type overflow(int_type c) override {
        if (!drain()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    int sync() override { return drain() ? 0 : -1; }

private:
    // Writes out the buffer. False once a write has failed for a reason
    // other than a gone reader; from then on nothing more is written.
    bool drain() {
        const char* data = pbase();
        std::size_t left = static_cast<std::size_t>(pptr() - pbase());
        setp(buffer_, buffer_ + sizeof buffer_);
        while (left > 0 && !readerGone_ && !error_) {
            const ssize_t n = ::write(fd_, data, left);
            if (n > 0) {
                data += n;
                left -= static_cast<std::size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && errno == EPIPE) {
                readerGone_ = true;
            } else {
                error_ = n < 0 ? std::strerror(errno) : "nothing was written";
            }
        }
        return !error_;
    }

    int fd_;
    bool readerGone_ = false;
    std::optional<std::string> error_;
    char buffer_[16384];
};

DescriptorBuffer& standardOutputBuffer() {
    static DescriptorBuffer buffer(stdoutFd);
    return buffer;
}

}  // namespace

std::ostream& standardOutput() {
    static std::ostream stream(&standardOutputBuffer());
    return stream;
}

std::optional<std::string> standardOutputError() { return standardOutputBuffer().error(); }

}  // namespace platform
