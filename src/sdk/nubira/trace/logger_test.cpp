/*
 * Compares the exact bytes that trace loggers write to standard error or to a file. StderrCapture
 * swaps file descriptor 2 itself, so a logger's output is caught whichever way it writes there,
 * and it has to be alive before the first write. TraceTest gives each test a directory that is
 * removed afterwards. The last test changes the process-wide logger and puts a NullLogger back for
 * whatever runs next.
 */
#include "sdk/nubira/trace/logger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Sends file descriptor 2 to a temporary file while it lives.
class StderrCapture {
public:
    StderrCapture() {
        // Text still buffered from before goes to the real standard error, not into the capture.
        std::fflush(stderr);
        saved_ = ::dup(2);
        file_ = std::tmpfile();
        ::dup2(::fileno(file_), 2);
    }
    ~StderrCapture() {
        restore();
        std::fclose(file_);
    }
    // Ends the capture: descriptor 2 is put back first, so anything written after this call is not
    // caught.
    std::string Text() {
        restore();
        // Descriptor 2 shared its file offset with file_, so the offset stands behind the last
        // byte written and reading must start over.
        std::rewind(file_);
        std::string out;
        char buffer[512];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0) out.append(buffer, n);
        return out;
    }

private:
    void restore() {
        // The -1 marks a finished restore, so the destructor may run it again after Text().
        if (saved_ < 0) return;
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }
    int saved_ = -1;
    std::FILE* file_ = nullptr;
};

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class TraceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side out of each other's directory.
        dir_ = fs::temp_directory_path() / ("trace-test-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(TraceTest, TrueInAnyCaseWritesToStandardError) {
    for (const char* setting : {"TRUE", "True", "true"}) {
        SCOPED_TRACE(setting);
        StderrCapture capture;
        auto logger = trace::NewLogger(setting);
        logger->Println("REQUEST: GET /v1/clusters");
        logger->Print("already ended\n");
        logger->Println("a", "b");
        EXPECT_EQ(capture.Text(), "REQUEST: GET /v1/clusters\nalready ended\na b\n");
    }
}

TEST_F(TraceTest, EmptyAndFalseSwitchTheTraceOff) {
    const fs::path before = fs::current_path();
    // A setting wrongly taken for a relative path would now create a file such as "FALSE" in here,
    // and the is_empty check would find it.
    fs::current_path(dir_);
    for (const char* setting : {"", "false", "FALSE", "False"}) {
        SCOPED_TRACE(setting);
        StderrCapture capture;
        auto logger = trace::NewLogger(setting);
        EXPECT_NE(dynamic_cast<trace::NullLogger*>(logger.get()), nullptr);
        logger->Println("nothing");
        EXPECT_EQ(capture.Text(), "");
    }
    EXPECT_TRUE(fs::is_empty(dir_));
    fs::current_path(before);
}

TEST_F(TraceTest, FilePathKeepsItsCaseAndIsAppendedTo) {
    const fs::path path = dir_ / "Trace.LOG";
    {
        // The temporary stream closes at the end of this statement, so the line is in the file
        // before the logger opens it.
        std::ofstream(path) << "earlier\n";
    }
    auto logger = trace::NewLogger(path.string());
    logger->Println("one");
    logger->Printf("two\n");
    auto* closer = dynamic_cast<trace::PrinterCloser*>(logger.get());
    ASSERT_NE(closer, nullptr);
    EXPECT_TRUE(closer->Close());
    EXPECT_EQ(readFile(path), "earlier\none\ntwo\n");
    EXPECT_FALSE(fs::exists(dir_ / "trace.log"));
}

// The trace often goes to a terminal and carries the service's answers.
TEST_F(TraceTest, ControlCharactersOtherThanLineEndsAreEscaped) {
    const fs::path path = dir_ / "trace.log";
    auto logger = trace::NewLogger(path.string());
    logger->Println("body: {\"name\":\"evil\x1b]0;owned\x07\"}\r");
    // The bytes c2 9b are the UTF-8 form of the single control character U+009B and give one
    // escape, while the tab and both newlines stay.
    logger->Printf("two\nlines\t\xc2\x9b\n");
    logger.reset();
    EXPECT_EQ(readFile(path), "body: {\"name\":\"evil\\u001b]0;owned\\u0007\"}\\u000d\ntwo\nlines\t\\u009b\n");
}

TEST_F(TraceTest, NewFileIsPrivateToTheUser) {
    const fs::path path = dir_ / "new.log";
    auto logger = trace::NewLogger(path.string());
    logger->Println("x");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(TraceTest, UnopenablePathFallsBackToStandardError) {
    // The parent folder does not exist, so opening fails with the system text expected below.
    const std::string path = (dir_ / "missing" / "trace.log").string();
    StderrCapture capture;
    auto logger = trace::NewLogger(path);
    logger->Println("after");
    EXPECT_EQ(capture.Text(),
              "An error occurred when creating log file '" + path + "':\nNo such file or directory\n\nafter\n");
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(TraceTest, ProcessWideLoggerIsOffUntilInstalled) {
    StderrCapture capture;
    trace::Logger().Println("dropped");
    trace::SetLogger(trace::NewLogger("true"));
    trace::Logger().Println("kept");
    trace::CloseLogger();
    trace::Logger().Println("after close");
    // The slot outlives this test, so it is left switched off again.
    trace::SetLogger(std::make_unique<trace::NullLogger>());
    EXPECT_EQ(capture.Text(), "kept\n");
}

}  // namespace
