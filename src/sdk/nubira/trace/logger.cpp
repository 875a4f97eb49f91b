/*
 * Holds the program's current trace logger and builds one from a setting: none, standard error, or
 * a file. Logger, SetLogger and CloseLogger all work on the pointer kept by installed(). The print
 * methods of loggerImpl all end in write, which makes each text one entry and writes it under a
 * mutex.
 */
#include "sdk/nubira/trace/logger.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "sdk/common/platform/files.h"
#include "sdk/common/platform/terminal.h"

#include "sdk/common/encoding/control_characters.h"
#include "sdk/common/encoding/lower_case.h"

namespace trace {

namespace {

// Writes each entry whole to a file, or to standard error.
class loggerImpl : public PrinterCloser {
public:
    loggerImpl() = default;
    explicit loggerImpl(platform::OutputFile file) : file_(std::move(file)) {}

    void Print(std::string_view text) override { write(text); }
    void Printf(std::string_view text) override { write(text); }
    void Println(std::string_view text) override { write(text); }

    Status Close() override {
        std::lock_guard lock(mutex_);
        // Set even without a file, so a closed logger on standard error goes quiet too.
        closed_ = true;
        if (!file_) return {};
        platform::FileResult<void> closed = file_->Close();
        // Dropped even when closing failed, so a second Close finds no file and succeeds.
        file_.reset();
        if (!closed) return Fail(closed.error().message);
        return {};
    }

private:
    // The trace often goes to a terminal and carries the service's answers,
    // so control characters other than line ends are shown escaped.
    void write(std::string_view text) {
        std::string entry = encoding::EscapeControlCharacters(text, encoding::LineFeeds::Keep);
        // An empty text becomes a lone line end, while "a\n" gets no second one.
        if (entry.empty() || entry.back() != '\n') entry += '\n';
        std::lock_guard lock(mutex_);
        // Without this check, entries after Close would go to standard error, since file_ is empty
        // by then.
        if (closed_) return;
        if (file_) (void)file_->Write(entry);
        else platform::WriteAll(platform::StderrFd, entry);
    }

    std::mutex mutex_;
    std::optional<platform::OutputFile> file_;
    bool closed_ = false;
};

// Starts with a NullLogger, so Logger can be called before SetLogger.
std::unique_ptr<Printer>& installed() {
    static std::unique_ptr<Printer> logger = std::make_unique<NullLogger>();
    return logger;
}

}  // namespace

// Joined first so that both parts form one entry, "a" and "b" giving "a b".
void Printer::Println(std::string_view first, std::string_view second) {
    std::string line(first);
    line += ' ';
    line += second;
    Println(std::string_view(line));
}

std::unique_ptr<Printer> NewLogger(std::string_view setting) {
    const std::string lower = encoding::LowerCase(setting);
    if (lower.empty() || lower == "false") return std::make_unique<NullLogger>();
    if (lower == "true") return std::make_unique<loggerImpl>();
    // The setting is passed on as given, not in lower case, because case can matter in a path.
    return NewFileLogger(std::string(setting));
}

std::unique_ptr<PrinterCloser> NewFileLogger(const std::string& path) {
    // The trace names accounts, clusters and endpoints, so it is kept private
    // to the user like the settings files.
    platform::FileResult<platform::OutputFile> file = platform::OutputFile::Append(path, platform::OwnerOnlyFileMode);
    if (file) return std::make_unique<loggerImpl>(std::move(*file));
    // When the file can't be opened, tracing goes on to standard error, with the reason as its
    // first entry.
    auto logger = std::make_unique<loggerImpl>();
    logger->Printf("An error occurred when creating log file '" + path + "':\n" + file.error().reason + "\n\n");
    return logger;
}

Printer& Logger() { return *installed(); }

// Destroys the previous logger, so references from Logger must not be kept across this call. The
// new one must not be null, as Logger dereferences it.
void SetLogger(std::unique_ptr<Printer> logger) { installed() = std::move(logger); }

void CloseLogger() {
    // The logger stays installed after closing; one that is not a PrinterCloser is left alone.
    if (auto* closer = dynamic_cast<PrinterCloser*>(installed().get())) (void)closer->Close();
}

}  // namespace trace
