/*
 * Checks the system name and the export line as a Linux build gives them, comparing whole lines so
 * that the exact quoting is pinned down.
 */
#include "sdk/common/platform/shell.h"

#include <gtest/gtest.h>

namespace {

TEST(OperatingSystemName, IsLinuxHere) { EXPECT_EQ(platform::OperatingSystemName(), "linux"); }

TEST(SetEnvironmentCommand, QuotesOnlyWhatTheShellWouldInterpret) {
    struct Case {
        const char* value;
        const char* want;
    };
    // The second row strings together punctuation that must stay bare. A single space, "$" or
    // apostrophe is enough to quote the whole value, while an empty value gets no quotes.
    const Case cases[] = {
        {"/home/u/.nubira/plugins/pelorin-service/clusters/c1/kube-c1.yml",
         "export KUBECONFIG=/home/u/.nubira/plugins/pelorin-service/clusters/c1/kube-c1.yml"},
        {"/tmp/a-b_c+d,e:f@g%h=i", "export KUBECONFIG=/tmp/a-b_c+d,e:f@g%h=i"},
        {"/home/my user/c1.yml", "export KUBECONFIG='/home/my user/c1.yml'"},
        {"/tmp/$(touch x)/c.yml", "export KUBECONFIG='/tmp/$(touch x)/c.yml'"},
        {"/tmp/it's/c.yml", "export KUBECONFIG='/tmp/it'\\''s/c.yml'"},
        {"", "export KUBECONFIG="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(platform::SetEnvironmentCommand("KUBECONFIG", c.value), c.want);
    }
}

}  // namespace
