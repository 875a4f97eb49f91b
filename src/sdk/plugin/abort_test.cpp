#include "sdk/plugin/abort.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace pluginsdk {
namespace {

// The status travels beside the message: a message that reads as a number
// (a service's text, say) is printed like any other and ends with status 1.
TEST(Abort, StatusAndMessageAreSeparateValues) {
    struct Case {
        const char* name;
        std::function<void()> abort;
        int wantStatus;
        const char* wantPrinted;
    };
    const Case cases[] = {
        {"a message", [] { AbortWith("Configuration error: x"); }, 1, "Configuration error: x\n"},
        {"a message that reads as a number", [] { AbortWith("4"); }, 1, "4\n"},
        {"an empty message leaves an empty line", [] { AbortWith(""); }, 1, "\n"},
        {"a status alone prints nothing", [] { AbortWithStatus(4); }, 4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream out;
        try {
            c.abort();
            ADD_FAILURE() << "no abort";
        } catch (const Abort& abort) {
            EXPECT_EQ(ExitStatusFor(abort, out), c.wantStatus);
        }
        EXPECT_EQ(out.str(), c.wantPrinted);
    }
}

}  // namespace
}  // namespace pluginsdk
