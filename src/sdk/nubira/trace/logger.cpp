#include "sdk/nubira/trace/logger.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "sdk/common/encoding/control_characters.h"

namespace trace {

namespace {

class loggerImpl : public PrinterCloser {
public:
    loggerImpl(int fd, bool owned) : fd_(fd), owned_(owned) {}
    ~loggerImpl() override {
        if (owned_ && fd_ >= 0) ::close(fd_);
    }

    void Print(std::string_view text) override { write(text); }
    void Printf(std::string_view text) override { write(text); }
    void Println(std::string_view text) override { write(text); }

    Status Close() override {
        if (fd_ < 0) return {};
        const int fd = std::exchange(fd_, -1);
        if (!owned_) return {};
        if (::close(fd) != 0) return fail(std::strerror(errno));
        return {};
    }

private:
    // The trace often goes to a terminal and carries the service's answers,
    // so control characters other than line ends are shown escaped.
    void write(std::string_view text) {
        std::string entry = encoding::EscapeControlCharacters(text, encoding::LineFeeds::Keep);
        if (entry.empty() || entry.back() != '\n') entry += '\n';
        std::lock_guard lock(mutex_);
        if (fd_ < 0) return;
        std::size_t done = 0;
        while (done < entry.size()) {
            const ssize_t n = ::write(fd_, entry.data() + done, entry.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            done += static_cast<std::size_t>(n);
        }
    }

    std::mutex mutex_;
    int fd_;
    bool owned_;
};

std::unique_ptr<Printer>& installed() {
    static std::unique_ptr<Printer> logger = std::make_unique<NullLogger>();
    return logger;
}

}  // namespace

void Printer::Println(std::string_view first, std::string_view second) {
    std::string line(first);
    line += ' ';
    line += second;
    Println(std::string_view(line));
}

std::unique_ptr<Printer> NewLogger(std::string_view setting) {
    std::string lower(setting);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower.empty() || lower == "false") return std::make_unique<NullLogger>();
    if (lower == "true") return std::make_unique<loggerImpl>(STDERR_FILENO, false);
    return NewFileLogger(std::string(setting));
}

std::unique_ptr<PrinterCloser> NewFileLogger(const std::string& path) {
    // The trace names accounts, clusters and endpoints, so it is kept private
    // to the user like the settings files.
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) return std::make_unique<loggerImpl>(fd, true);
    const std::string reason = std::strerror(errno);
    auto logger = std::make_unique<loggerImpl>(STDERR_FILENO, false);
    logger->Printf("An error occurred when creating log file '" + path + "':\n" + reason + "\n\n");
    return logger;
}

Printer& Logger() { return *installed(); }

void SetLogger(std::unique_ptr<Printer> logger) { installed() = std::move(logger); }

void CloseLogger() {
    if (auto* closer = dynamic_cast<PrinterCloser*>(installed().get())) (void)closer->Close();
}

}  // namespace trace
