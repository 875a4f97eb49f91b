/*
 * Pins the JSON form of the records exchanged with the service. Requests are encoded and compared
 * as whole strings, so a changed key, a changed order or an extra field fails. Replies are decoded
 * from literal bodies and checked through their members or by encoding them again. The tests share
 * no state and send no requests.
 */
#include <gtest/gtest.h>

#include "halvo-api/cluster.h"
#include "halvo-api/error_response.h"
#include "halvo-api/infrastructure.h"
#include "halvo-api/service_binding.h"
#include "halvo-api/webhook.h"
#include "halvo-api/worker.h"

namespace {

// SpaceID, RegistryDockerCfg, ID and Region are given values, so their absence from the text shows
// that they are kept off the wire, whereas members left unset are still written as empty strings.
TEST(WireRecords, ClusterConfigSendsEveryWireKeyAndNothingElse) {
    api::ClusterConfig config;
    config.Name = "c1";
    config.WorkerNum = 2;
    config.SpaceID = "space";
    config.RegistryDockerCfg = "cfg";
    config.ID = "id";
    config.Region = "region";
    EXPECT_EQ(json::Encode(config),
              R"({"name":"c1","machineType":"","dataCenter":"","privateVlan":"","publicVlan":"",)"
              R"("workerNum":2,"billing":"","isolation":""})");
}

TEST(WireRecords, CommandLeavesOutAZeroCount) {
    EXPECT_EQ(json::Encode(api::Command{"add", 3}), R"({"action":"add","count":3})");
    EXPECT_EQ(json::Encode(api::Command{"reload", 0}), R"({"action":"reload"})");
}

// ClusterID is set to "c1" but marked NotOnWire, so it is missing from the text; the URL is marked
// Secret and is still encoded in full.
TEST(WireRecords, WebhookAndBindRequestKeys) {
    EXPECT_EQ(json::Encode(api::ClusterWebhook{"c1", "slack", "http://h", "Warning"}),
              R"({"type":"slack","url":"http://h","level":"Warning"})");
    // The initialisers fill the members by position, so this line depends on the order in which
    // ServiceBindRequest declares them.
    EXPECT_EQ(json::Encode(api::ServiceBindRequest{"s", "i", "n"}),
              R"({"spaceGUID":"s","serviceInstanceGUID":"i","namespaceID":"n"})");
}

TEST(WireRecords, ClusterDecoding) {
    struct Case {
        const char* name;
        const char* body;
        bool ok;
        std::int64_t workerCount;
    };
    // 2.5 does not fit the integer member and fails the decode, leaving WorkerCount at 0. Keys
    // match in any letter case, and keys of members kept off the wire are skipped without an
    // error.
    const Case cases[] = {
        {"fraction fails", R"({"workerCount":2.5})", false, 0},
        {"key case ignored", R"({"WORKERCOUNT":2})", true, 2},
        {"not-on-wire keys ignored", R"({"caCert":"x","adminKey":"y","desiredState":"z","workerCount":1})", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        api::Cluster cluster;
        EXPECT_EQ(bool(json::Decode(c.body, cluster)), c.ok);
        EXPECT_EQ(cluster.WorkerCount, c.workerCount);
        // The joined string is empty only when each of the three members is empty.
        EXPECT_EQ(cluster.CACert + cluster.AdminKey + cluster.DesiredState, "");
    }
}

TEST(WireRecords, ListsDecodeNestedRecordsAndNullAsEmpty) {
    // Starts with one element, so an empty list after decoding null shows that old content is
    // cleared.
    std::vector<api::Subnet> subnets{api::Subnet{}};
    ASSERT_TRUE(json::Decode("null", subnets));
    EXPECT_TRUE(subnets.empty());
    ASSERT_TRUE(json::Decode(
        R"([{"id":"1","vlan_id":"9","ip_addresses":["10.0.0.1"],"properties":{"cidr":"26","display_label":"x"}}])",
        subnets));
    ASSERT_EQ(subnets.size(), 1u);
    EXPECT_EQ(subnets[0].IPAddresses, std::vector<std::string>{"10.0.0.1"});
    EXPECT_EQ(subnets[0].Properties.DisplayLabel, "x");

    // A bare number for vlan_number is not turned into text: the mismatch inside the nested record
    // fails the decode of the whole list.
    std::vector<api::VLAN> vlans;
    EXPECT_FALSE(json::Decode(R"([{"properties":{"vlan_number":1234}}])", vlans));
}

// Bytewise, 'B' (0x42) comes before 'b' (0x62), so B2 leads, although an order blind to case would
// put b1c.4x16 first.
TEST(WireRecords, MachineTypesSortByNameBytewise) {
    api::MachineTypes types{{.Name = "b1c.4x16"}, {.Name = "B2"}, {.Name = "u1c.2x4"}};
    api::SortByName(types);
    std::vector<std::string> names;
    for (const api::MachineType& t : types) names.push_back(t.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"B2", "b1c.4x16", "u1c.2x4"}));
}

TEST(WireRecords, ErrorResponseReencodesInFixedKeyOrder) {
    struct Case {
        const char* name;
        const char* body;
        const char* encoded;
    };
    // An incident ID can stand alone, but a code by itself makes description and type appear as
    // empty strings. An unknown key such as extra is dropped.
    const Case cases[] = {
        {"incident ID only", R"({"incidentID":"I"})", R"({"incidentID":"I"})"},
        {"any order and case", R"({"TYPE":"T","Description":"D","incidentid":"I","code":"C","extra":1})",
         R"({"incidentID":"I","code":"C","description":"D","type":"T"})"},
        {"one detail key brings the others", R"({"incidentID":"I","code":"C"})",
         R"({"incidentID":"I","code":"C","description":"","type":""})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        api::ErrorResponse error;
        ASSERT_TRUE(json::Decode(c.body, error));
        EXPECT_EQ(json::Encode(error), c.encoded);
    }
}

}  // namespace
