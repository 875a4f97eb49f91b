/*
 * Checks the system name and the SET line as a Windows build gives them.
 */
#include <gtest/gtest.h>

#include "sdk/common/platform/shell.h"

namespace {

TEST(OperatingSystemName, IsWindowsHere) { EXPECT_EQ(platform::OperatingSystemName(), "windows"); }

TEST(SetEnvironmentCommand, WritesTheCommandShellForm) {
    struct Case {
        const char* value;
        const char* want;
    };
    // Backslashes and letters beyond ASCII need no quotes. A space or "&" does, and the opening
    // quote then stands before the variable's name. The line for an empty value removes the
    // variable in cmd.exe.
    const Case cases[] = {
        {"C:\\Users\\u\\.nubira\\plugins\\pelorin-service\\clusters\\c1\\kube-c1.yml",
         "SET KUBECONFIG=C:\\Users\\u\\.nubira\\plugins\\pelorin-service\\clusters\\c1\\kube-c1.yml"},
        {"C:\\Users\\J\xc3\xbcrgen\\c1.yml", "SET KUBECONFIG=C:\\Users\\J\xc3\xbcrgen\\c1.yml"},
        {"C:\\Users\\my user\\c1.yml", "SET \"KUBECONFIG=C:\\Users\\my user\\c1.yml\""},
        {"C:\\a&b\\c1.yml", "SET \"KUBECONFIG=C:\\a&b\\c1.yml\""},
        {"", "SET KUBECONFIG="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(platform::SetEnvironmentCommand("KUBECONFIG", c.value), c.want);
    }
}

}  // namespace
