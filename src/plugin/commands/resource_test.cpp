// The infrastructure and service-binding commands in process.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/command_harness.h"

namespace commands {
namespace {

using testing::HasSubstr;
using testsupport::CommandHarness;

// Compares the whole message text, so the announcement, the OK, the headings and the trailing
// spaces all count.
TEST(ResourceCommands, Tables) {
    struct Case {
        std::vector<std::string> args;
        const char* path;
        const char* answer;
        const char* want;
    };
    // A column is as wide as its longest entry plus three spaces: Type takes nine characters
    // because "public" has six. The last column gets just the three spaces. No format flag is
    // given, so the VLAN table has no Note column.
    const Case cases[] = {
        {{"datacenters"}, "/v1/datacenters", R"(["dal10","ams03"])",
         "Getting data center list...\nOK\nData Center   \ndal10   \nams03   \n"},
        {{"vlans", "dal10"}, "/v1/datacenters/dal10/vlans",
         R"([{"id":"v1","type":"public","properties":{"name":"pub","vlan_number":"1201","primary_router":"fcr01"}}])",
         "Getting VLAN list...\nOK\nID   Name   Number   Type     Router   \nv1   pub    1201     public   fcr01   \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        CommandHarness h;
        h.http.Stub("GET", c.path, {200, c.answer});
        const auto listed = h.Run(c.args);
        EXPECT_EQ(listed.status, 0);
        EXPECT_EQ(listed.messages, c.want);
    }
}

TEST(ResourceCommands, ListsNeedTheirDataCenter) {
    CommandHarness h;
    for (const char* command : {"vlans", "machine-types"}) {
        const auto wrong = h.Run({command});
        EXPECT_EQ(wrong.status, 1);
        EXPECT_THAT(wrong.messages, HasSubstr("FAILED\nIncorrect Usage."));
    }
    // Both runs used the same harness, so an empty request list shows that neither command reached
    // the service without its data center.
    EXPECT_TRUE(h.http.Requests().empty());
}

TEST(ResourceCommands, BindShowsTheBindingAsJSON) {
    CommandHarness h;
    h.http.Stub("POST", "/v1/clusters/c1/services", {200, R"({"namespaceID":"ns","secretName":"s<1>"})"});
    const auto bound = h.Run({"cluster-service-bind", "c1", "ns", "svc"});
    EXPECT_EQ(bound.status, 0);
    EXPECT_THAT(bound.messages, HasSubstr("Binding service instance to namespace...\nOK\n{"));
    EXPECT_THAT(bound.messages, HasSubstr("s\\u003c1\\u003e"));
}

}  // namespace
}  // namespace commands
