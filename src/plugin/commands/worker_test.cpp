// The worker commands in process.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/command_harness.h"

namespace commands {
namespace {

using testing::HasSubstr;
using testsupport::CommandHarness;

// The whole output is compared, so the column padding counts too: State is as wide as
// provision_failed, its longest cell. Fields absent from the reply show as "-". The errorMessage
// of w2 stays out of the table, and its Status cell names the worker-get command that prints it.
TEST(WorkerCommands, ListPointsFailedWorkersToTheirDetails) {
    CommandHarness h;
    h.http.Stub("GET", "/v1/clusters/c1/workers",
                {200, R"([{"id":"w1","state":"normal","status":"Ready","publicIP":"1.2.3.4"},)"
                      R"({"id":"w2","state":"provision_failed","status":"Failed","errorMessage":"no capacity"}])"});
    const auto listed = h.Run({"workers", "c1"});
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.messages,
              "Listing cluster workers...\nOK\n"
              "ID   Public IP   Private IP   Machine Type   State              Status   \n"
              "w1   1.2.3.4     -            -              normal             Ready   \n"
              "w2   -           -            -              provision_failed   Failed, run `nb pel worker-get w2` for more info   \n");
}

TEST(WorkerCommands, ShowAndJSON) {
    CommandHarness h;
    // The same route is stubbed twice and the replies are used in order: the text run gets the
    // failed worker, the --json run the bare one. Swapping the stubs or the runs breaks both
    // expectations.
    h.http.Stub("GET", "/v1/workers/w2", {200, R"({"id":"w2","state":"provision_failed","errorMessage":"no capacity"})"});
    h.http.Stub("GET", "/v1/workers/w2", {200, R"({"id":"w2"})"});
    EXPECT_EQ(h.Run({"worker-get", "w2"}).messages,
              "Retrieving worker w2...\nOK\nID:\t\tw2\nState:\t\tprovision_failed\nStatus:\t\t-\n"
              "Private VLAN:\t-\nPublic VLAN:\t-\nPrivate IP:\t-\nPublic IP:\t-\nDetails:\tno capacity\n");
    // With --json the progress lines vanish as well, so messages is empty and out holds nothing
    // but the document. Absent fields are left out here instead of being shown as "-".
    const auto json = h.Run({"worker-get", "w2", "--json"});
    EXPECT_EQ(json.out, "{\n  \"id\": \"w2\"\n}\n");
    EXPECT_EQ(json.messages, "");
}

// A count is decimal digits alone: "+2" was once read as 2 and "010" as 8,
// which no one means; both are refused now, with the text they typed.
TEST(WorkerCommands, AddTakesAPlainDecimalCount) {
    CommandHarness h;
    h.http.Stub("POST", "/v1/clusters/c1/workers", {200, ""});
    EXPECT_EQ(h.Run({"worker-add", "c1", "2"}).messages, "Adding cluster workers...\nOK\n");
    // An ASSERT, because the next line indexes the first request.
    ASSERT_EQ(h.http.Requests().size(), 1u);
    EXPECT_EQ(h.http.Requests()[0].Body, R"({"action":"add","count":2})");
    // Each of these must be refused before anything is sent; the request count at the end of the
    // test proves it.
    for (const char* count : {"0x2", "two", "", "010", "+2", "1e3"}) {
        SCOPED_TRACE(count);
        const auto wrong = h.Run({"worker-add", "c1", count});
        EXPECT_EQ(wrong.status, 1);
        // rfind with position 0 is a prefix test: the message must start with this text, and what
        // follows the blank line is not compared.
        EXPECT_EQ(wrong.messages.rfind("FAILED\nIncorrect Usage: Invalid value \"" + std::string(count) +
                                           "\" for the number of workers: use a whole number such as 3\n\n",
                                       0),
                  0u)
            << wrong.messages;
    }
    // A missing count gives the general usage error, with a full stop, not the "Incorrect Usage:"
    // form that quotes a bad value.
    EXPECT_THAT(h.Run({"worker-add", "c1"}).messages, HasSubstr("Incorrect Usage."));
    // Still the single request of the valid run.
    EXPECT_EQ(h.http.Requests().size(), 1u);
}

TEST(WorkerCommands, UpdatesSendOneRequestPerWorkerAndStopAtTheFirstFailure) {
    struct Case {
        const char* command;
        std::vector<std::string> flags;
        const char* method;
        const char* body;
    };
    // Every case passes -f, so no question appears in the expected messages. For worker-reboot,
    // --hard changes the action from os_reboot to power_cycle; worker-rm sends DELETE with no
    // body.
    const Case cases[] = {
        {"worker-reboot", {"-f"}, "PUT", R"({"action":"os_reboot"})"},
        {"worker-reboot", {"-f", "--hard"}, "PUT", R"({"action":"power_cycle"})"},
        {"worker-reload", {"-f"}, "PUT", R"({"action":"reload"})"},
        {"worker-rm", {"-f"}, "DELETE", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // A fresh harness for each case keeps the request count and the stubs of one command out
        // of the next.
        CommandHarness h;
        h.http.Stub(c.method, "/v1/clusters/c1/workers/w1", {200, ""});
        h.http.Stub(c.method, "/v1/clusters/c1/workers/w2", {500, "boom"});
        std::vector<std::string> args{c.command, "c1", "w1", "w2", "w3"};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        const auto updated = h.Run(args);
        EXPECT_EQ(updated.status, 1);
        EXPECT_EQ(updated.messages,
                  "Updating w1...\nOK\nUpdating w2...\nFAILED\nReceived unexpected response code: 500\n\n\n");
        // One request each for w1 and w2. The 500 for w2 ends the run, so w3 is never requested
        // and needs no stub.
        ASSERT_EQ(h.http.Requests().size(), 2u);
        EXPECT_EQ(h.http.Requests()[0].Body, c.body);
    }
}

// Without -f a single question names both workers. Answering "no" gives status 1 and sends no
// request, not even for the first worker.
TEST(WorkerCommands, UpdatesAskOnceForTheWholeList) {
    CommandHarness h;
    const auto refused = h.Run({"worker-reload", "c1", "w1", "w2"}, "no\n");
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.messages, HasSubstr("Update workers? [w1 w2] (Y/N)> "));
    EXPECT_TRUE(h.http.Requests().empty());
}

}  // namespace
}  // namespace commands
