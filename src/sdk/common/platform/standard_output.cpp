#include "sdk/common/platform/standard_output.h"

#include <streambuf>

#include "sdk/common/platform/standard_output_write.h"
#include "sdk/common/platform/terminal.h"

namespace platform {

namespace {

class StandardOutputBuffer : public std::streambuf {
public:
    StandardOutputBuffer() {
        // A write to a closed pipe then fails instead of killing the process.
        IgnoreBrokenPipe();
        setp(buffer_, buffer_ + sizeof buffer_);
    }
    ~StandardOutputBuffer() override { sync(); }

    const std::optional<std::string>& Error() const { return error_; }

protected:
    int_type overflow(int_type c) override {
        if (!drain()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    // A block at least as large as the buffer goes out directly, instead of
    // being copied through it.
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        if (n < static_cast<std::streamsize>(sizeof buffer_)) return std::streambuf::xsputn(s, n);
        if (!drain() || !writeAll({s, static_cast<std::size_t>(n)})) return 0;
        return n;
    }

    int sync() override { return drain() ? 0 : -1; }

private:
    // Writes out the buffer.
    bool drain() {
        const std::string_view data(pbase(), static_cast<std::size_t>(pptr() - pbase()));
        setp(buffer_, buffer_ + sizeof buffer_);
        return writeAll(data);
    }

    // False once a write has failed for a reason other than a gone reader;
    // from then on nothing more is written.
    bool writeAll(std::string_view data) {
        while (!data.empty() && !readerGone_ && !error_) {
            StandardOutputWrite write = WriteStandardOutputOnce(data);
            if (write.readerGone) {
                readerGone_ = true;
            } else if (write.error) {
                error_ = std::move(write.error);
            } else if (write.written == 0) {
                error_ = "nothing was written";
            } else {
                data.remove_prefix(write.written);
            }
        }
        return !error_;
    }

    bool readerGone_ = false;
    std::optional<std::string> error_;
    char buffer_[16384];
};

StandardOutputBuffer& standardOutputBuffer() {
    static StandardOutputBuffer buffer;
    return buffer;
}

}  // namespace

std::ostream& StandardOutput() {
    static std::ostream stream(&standardOutputBuffer());
    return stream;
}

std::optional<std::string> StandardOutputError() { return standardOutputBuffer().Error(); }

}  // namespace platform
