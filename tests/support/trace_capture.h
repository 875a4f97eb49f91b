#pragma once

// The trace of what runs while it lives, one entry a line, in place of the
// process-wide logger (which is off again afterwards).

#include <memory>
#include <string>
#include <string_view>

#include "sdk/nubira/trace/logger.h"

namespace testsupport {

class TraceCapture {
public:
    TraceCapture() { trace::SetLogger(std::make_unique<Lines>(text_)); }
    ~TraceCapture() { trace::SetLogger(std::make_unique<trace::NullLogger>()); }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    const std::string& Text() const { return text_; }

private:
    class Lines : public trace::Printer {
    public:
        explicit Lines(std::string& out) : out_(out) {}
        void Print(std::string_view text) override { add(text); }
        void Printf(std::string_view text) override { add(text); }
        void Println(std::string_view text) override { add(text); }

    private:
        void add(std::string_view text) { out_.append(text).append("\n"); }
        std::string& out_;
    };

    std::string text_;
};

}  // namespace testsupport
