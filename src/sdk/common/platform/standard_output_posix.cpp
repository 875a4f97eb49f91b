/*
 * Makes one write to standard output and reports the bytes written, a closed reader or an error
 * text; a short write is left to the caller.
 */
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sdk/common/platform/standard_output_write.h"
#include "sdk/common/platform/terminal.h"

namespace platform {

StandardOutputWrite WriteStandardOutputOnce(std::string_view data) {
    for (;;) {
        const ssize_t n = ::write(StdoutFd, data.data(), data.size());
        if (n >= 0) return {.written = static_cast<std::size_t>(n)};
        if (errno == EINTR) continue;
        // Seen only while SIGPIPE does not end the process first.
        if (errno == EPIPE) return {.readerGone = true};
        return {.error = std::strerror(errno)};
    }
}

}  // namespace platform
