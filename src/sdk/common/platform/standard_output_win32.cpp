#include <windows.h>

#include <streambuf>

#include "sdk/common/platform/standard_output.h"
#include "sdk/common/platform/system_error_win32.h"
#include "sdk/common/platform/terminal.h"

namespace platform {

namespace {

// A console gets the text through the console writer (UTF-16, colours); a
// pipe or file gets the bytes as they are.
class StandardOutputBuffer : public std::streambuf {
public:
    StandardOutputBuffer() { setp(buffer_, buffer_ + sizeof buffer_); }
    ~StandardOutputBuffer() override { sync(); }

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
    bool drain() {
        std::string_view data(pbase(), static_cast<std::size_t>(pptr() - pbase()));
        setp(buffer_, buffer_ + sizeof buffer_);
        if (data.empty() || readerGone_ || error_) return !error_;
        if (isTerminal(stdoutFd)) {
            writeAll(stdoutFd, data);
            return true;
        }
        const HANDLE handle = ::GetStdHandle(STD_OUTPUT_HANDLE);
        while (!data.empty()) {
            DWORD written = 0;
            if (!::WriteFile(handle, data.data(), static_cast<DWORD>(data.size()), &written, nullptr)) {
                const DWORD code = ::GetLastError();
                if (code == ERROR_NO_DATA || code == ERROR_BROKEN_PIPE) readerGone_ = true;
                else error_ = systemErrorText(code);
                break;
            }
            if (written == 0) {
                error_ = "nothing was written";
                break;
            }
            data.remove_prefix(written);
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

std::ostream& standardOutput() {
    static std::ostream stream(&standardOutputBuffer());
    return stream;
}

std::optional<std::string> standardOutputError() { return standardOutputBuffer().error(); }

}  // namespace platform
