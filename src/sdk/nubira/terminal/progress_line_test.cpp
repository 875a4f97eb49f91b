/*
 * Runs each list of steps twice, once as on a terminal and once as elsewhere, and compares the
 * complete output, control sequences included, with the text expected for that mode.
 */
#include "sdk/nubira/terminal/progress_line.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(ProgressLine, RewritesOnATerminalAndWritesChangesElsewhere) {
    struct Case {
        const char* name;
        std::function<void(terminal::ProgressLine&)> steps;
        const char* onTerminal;
        const char* elsewhere;
    };
    const Case cases[] = {
        {"a tick before anything was shown", [](auto& p) { p.Tick(seconds(1)); }, "", ""},
        {"ticks move the time on",
         [](auto& p) {
             p.Show("deploying", seconds(0));
             p.Tick(seconds(1));
             // 2500 ms shows as 2s: the time is cut to whole seconds, not rounded up.
             p.Tick(milliseconds(2500));
         },
         "\rdeploying (0s)\x1b[K\rdeploying (1s)\x1b[K\rdeploying (2s)\x1b[K\n", "deploying (0s)\n"},
        {"the same text is not written again",
         [](auto& p) {
             p.Show("deploying", seconds(1));
             // 1900 ms still reads 1s, so the text equals what the line shows and is not written.
             p.Tick(milliseconds(1900));
             p.Show("deploying", seconds(1));
         },
         "\rdeploying (1s)\x1b[K\n", "deploying (1s)\n"},
        {"a change is shown with its time",
         [](auto& p) {
             p.Show("deploying", seconds(0));
             p.Tick(seconds(1));
             p.Show("normal", seconds(2));
             p.Tick(seconds(3));
         },
         "\rdeploying (0s)\x1b[K\rdeploying (1s)\x1b[K\rnormal (2s)\x1b[K\rnormal (3s)\x1b[K\n",
         "deploying (0s)\nnormal (2s)\n"},
        {"nothing ticks after the line was finished",
         [](auto& p) {
             p.Show("deploying", seconds(0));
             p.Finish();
             // Finish cleared the shown state, so this tick writes nothing, and the destructor
             // adds no second line end.
             p.Tick(seconds(1));
         },
         "\rdeploying (0s)\x1b[K\n", "deploying (0s)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool terminal : {true, false}) {
            std::ostringstream out;
            {
                // The inner scope ends the object before the output is read, since its destructor
                // writes the last line end. The bool named terminal does not hide the namespace
                // before "::".
                terminal::ProgressLine progress(out, terminal);
                c.steps(progress);
            }
            EXPECT_EQ(out.str(), terminal ? c.onTerminal : c.elsewhere) << (terminal ? "on a terminal" : "elsewhere");
        }
    }
}

}  // namespace
