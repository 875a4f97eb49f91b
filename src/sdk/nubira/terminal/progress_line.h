#pragma once

// Progress of a long operation on its own stream (standard error): on a
// terminal one line, rewritten in place, whose elapsed time can move on
// between changes; elsewhere one line for each change, without control
// sequences, so a log holds every state once.

#include <chrono>
#include <ostream>
#include <string>

namespace terminal {

class ProgressLine {
public:
    ProgressLine(std::ostream& out, bool terminal) : out_(out), terminal_(terminal) {}
    ~ProgressLine() { Finish(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // The state in words and the time taken so far: "line (4m12s)".
    void Show(const std::string& line, std::chrono::milliseconds elapsed);
    // The last state with a new elapsed time; on a terminal only, once a
    // state has been shown.
    void Tick(std::chrono::milliseconds elapsed);
    // Whether Tick shows anything.
    bool Ticks() const { return terminal_ && shown_; }
    // Ends the line on a terminal, so that what follows starts on its own.
    void Finish();

private:
    void rewrite(const std::string& text);

    std::ostream& out_;
    bool terminal_;
    bool shown_ = false;
    std::string last_;     // the state
    std::string written_;  // on a terminal, what the line shows now
};

}  // namespace terminal
