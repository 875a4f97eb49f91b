/*
 * Show stores the state in last_ and Tick reuses it with a new time; on a terminal both write
 * through rewrite, elsewhere only Show writes.
 */
#include "sdk/nubira/terminal/progress_line.h"

#include "sdk/common/time/duration.h"

namespace terminal {

namespace {

std::string withTime(const std::string& line, std::chrono::milliseconds elapsed) {
    return line + " (" + timing::FormatDuration(elapsed) + ")";
}

}  // namespace

void ProgressLine::Show(const std::string& line, std::chrono::milliseconds elapsed) {
    if (terminal_) {
        rewrite(withTime(line, elapsed));
    } else if (line != last_) {
        // The comparison leaves out the time, so a repeated state adds no line.
        out_ << withTime(line, elapsed) << '\n' << std::flush;
    }
    last_ = line;
}

void ProgressLine::Tick(std::chrono::milliseconds elapsed) {
    if (Ticks()) rewrite(withTime(last_, elapsed));
}

void ProgressLine::Finish() {
    if (terminal_ && shown_) out_ << '\n' << std::flush;
    // A second Finish, such as the destructor's, then writes nothing.
    shown_ = false;
    written_.clear();
}

void ProgressLine::rewrite(const std::string& text) {
    // The same text again would only make the terminal flicker.
    if (shown_ && text == written_) return;
    // The erase removes what a longer earlier text left.
    out_ << '\r' << text << "\x1b[K" << std::flush;
    shown_ = true;
    written_ = text;
}

}  // namespace terminal
