/*
 * Provides standard error as a stream whose buffer object passes characters and blocks straight on
 * to WriteAll.
 */
#include "sdk/common/platform/standard_error.h"

#include <streambuf>
#include <string_view>

#include "sdk/common/platform/terminal.h"

namespace platform {

namespace {

// Sets no put area, so single characters arrive in overflow, blocks in xsputn, and a flush has
// nothing left to write.
class DescriptorBuffer : public std::streambuf {
public:
    explicit DescriptorBuffer(int fd) : fd_(fd) {}

protected:
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            const char byte = traits_type::to_char_type(c);
            WriteAll(fd_, std::string_view(&byte, 1));
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* data, std::streamsize size) override {
        WriteAll(fd_, std::string_view(data, static_cast<std::size_t>(size)));
        return size;
    }

private:
    int fd_;
};

}  // namespace

std::ostream& StandardError() {
    // Declared before the stream that points to it, so it is also destroyed after it.
    static DescriptorBuffer buffer(StderrFd);
    static std::ostream stream(&buffer);
    return stream;
}

}  // namespace platform
