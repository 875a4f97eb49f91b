// halvo-sim as its clients see it: the token endpoints, the service
// operations with their token checks and errors, the configuration archive,
// the control endpoints and each kind of fault.

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "sdk/common/encoding/base64.h"
#include "json_paths.h"
#include "sdk/common/json/reader.h"
#include "support/e2e.h"

namespace {

using testsupport::HalvoSim;
using testsupport::Headers;
using testsupport::HttpAnswer;

// Starts halvo-sim as a server of its own and talks plain HTTP to it, checking statuses, headers,
// bodies and the order of JSON keys. A test gets tokens from the token endpoints or from
// IssueTokens and sends them itself with Request, or lets Authorized make the call. Control paths
// under /_sim set faults, states, versions and the clock while the server runs. The server keeps
// its records between requests, so cases that share one simulator build on those before them; the
// provisioning table starts a new one for each case.
json::Value parse(const std::string& text) { return e2e::ParseJson(text); }
using e2e::Member;
using e2e::Text;

std::vector<std::string> keysOf(const std::string& objectText) {
    // The object's keys in the order they were written.
    std::vector<std::string> keys;
    // The cursor reads one object and stops at its end, so text after it does no harm. This lets
    // callers pass a list without its opening bracket to get the keys of the first element.
    json::Cursor cursor(objectText);
    cursor.BeginObject();
    std::string key;
    while (cursor.NextKey(key)) {
        keys.push_back(key);
        // The value has to be passed over before the next key can be read, whatever its type.
        cursor.SkipValue();
    }
    return keys;
}

// Takes the middle one of the token's three parts and decodes it without checking the signature. A
// payload that is not valid Base64URL gives a null value, in which the lookups that follow find no
// claim.
json::Value claimsOf(const std::string& jwt) {
    size_t first = jwt.find('.'), second = jwt.find('.', first + 1);
    auto payload = encoding::Base64URLDecode(jwt.substr(first + 1, second - first - 1));
    return payload ? parse(*payload) : json::Value();
}

// The value of an HTTP Basic header. The credentials are the client and its secret joined by a
// colon.
std::string basic(const std::string& credentials) { return "Basic " + encoding::Base64Encode(credentials); }

// The form is appended to the fixed fields as it stands, so callers must have percent-encoded
// their values and must not start with an ampersand. The client can be replaced to test how wrong
// secrets are refused.
HttpAnswer iamToken(const HalvoSim& sim, const std::string& form, const std::string& client = "nb:nb") {
    return sim.Request("POST", "/oidc/token",
                       {{"Authorization", basic(client)}, {"Content-Type", "application/x-www-form-urlencoded"}},
                       "response_type=cloud_iam%2Cuaa&uaa_client_id=cf&uaa_client_secret=&" + form);
}

// The counterpart for the other token endpoint, with its own default client. Its refusals differ
// in status and field names from those of iamToken, which the cases below spell out.
HttpAnswer uaaToken(const HalvoSim& sim, const std::string& form, const std::string& client = "cf:") {
    return sim.Request("POST", "/oauth/token",
                       {{"Authorization", basic(client)}, {"Content-Type", "application/x-www-form-urlencoded"}},
                       "scope=&" + form);
}

// The colons are written as %3A because the form is sent without further encoding.
const std::string APIKeyGrant = "grant_type=urn%3Akorvane%3Aparams%3Aoauth%3Agrant-type%3Aapikey";

// The request most tests create their cluster from. Several replace the first "alpha", five
// characters long, to get another name, and the counts further down rely on its two workers.
const std::string PaidCluster =
    R"({"name":"alpha","machineType":"b1c.4x16","dataCenter":"dal10","privateVlan":"","publicVlan":"",)"
    R"("workerNum":2,"billing":"hourly","isolation":"public"})";

// ---------------------------------------------------------------- tokens

TEST(HalvoSimTokens, ApiKeyLoginIssuesSignedTokensCarryingTheAccount) {
    // The options give values that differ from one another, so a claim filled from the wrong one
    // would be noticed.
    HalvoSim sim({"--token-lifetime", "120", "--account", "acc-1", "--ims-account", "ims-2"});
    HttpAnswer answer = iamToken(sim, APIKeyGrant + "&apikey=secret-key");
    ASSERT_EQ(answer.Status, 200) << answer.Body;
    json::Value body = parse(answer.Body);
    EXPECT_EQ(Text(body, {"token_type"}), "Bearer");
    for (const char* key : {"access_token", "uaa_token"}) {
        SCOPED_TRACE(key);
        std::string token = Text(body, {key});
        // Two dots separate header, payload and signature.
        EXPECT_EQ(std::count(token.begin(), token.end(), '.'), 2);
        json::Value claims = claimsOf(token);
        EXPECT_EQ(Text(claims, {"account", "bss"}), "acc-1");
        EXPECT_EQ(Text(claims, {"account", "ims"}), "ims-2");
        EXPECT_EQ(Text(claims, {"user_name"}), "demo@example.com");
        EXPECT_EQ(Text(claims, {"email"}), "demo@example.com");
        EXPECT_FALSE(Text(claims, {"user_id"}).empty());
        // Compares the distance between issue and expiry with the lifetime of 120 seconds, so the
        // test does not depend on the current time.
        EXPECT_EQ(Member(claims, {"exp"}).AsNumber() - Member(claims, {"iat"}).AsNumber(), 120);
    }
    EXPECT_FALSE(Text(body, {"refresh_token"}).empty());
    EXPECT_FALSE(Text(body, {"uaa_refresh_token"}).empty());

    // Sends both tokens back to the server that issued them, which checks their signatures and not
    // just their claims.
    HttpAnswer call = sim.Request("GET", "/v1/clusters", {{"Authorization", "Bearer " + Text(body, {"access_token"})},
                                                          {"X-Auth-Uaa-Token", "Bearer " + Text(body, {"uaa_token"})}});
    EXPECT_EQ(call.Status, 200) << call.Body;
}

TEST(HalvoSimTokens, RefreshGrantsTakeOnlyTheTokensTheyIssued) {
    HalvoSim sim;
    testsupport::SimTokens tokens = sim.IssueTokens();
    // One renewal attempt. codeKey names the field in which the endpoint reports its error code:
    // errorCode on one, error on the other.
    struct Case {
        const char* name;
        bool uaa;
        std::string form;
        int status;
        const char* codeKey;
        const char* code;
    };
    // The case with the UAA's token shows that the two kinds are kept apart: a token the server
    // did issue is still unknown at the other endpoint.
    const Case cases[] = {
        {"IAM refresh", false, "grant_type=refresh_token&refresh_token=" + tokens.RefreshToken, 200, "", ""},
        {"IAM refresh, unknown token", false, "grant_type=refresh_token&refresh_token=nope", 400, "errorCode",
         "NBNIM0407E"},
        {"IAM refresh with the UAA's token", false, "grant_type=refresh_token&refresh_token=" + tokens.UAARefreshToken,
         400, "errorCode", "NBNIM0407E"},
        {"UAA refresh", true, "grant_type=refresh_token&refresh_token=" + tokens.UAARefreshToken, 200, "", ""},
        {"UAA refresh, unknown token", true, "grant_type=refresh_token&refresh_token=nope", 401, "error",
         "invalid-token"},
        {"unsupported grant", false, "grant_type=client_credentials", 400, "errorCode", "NBNIM0103E"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpAnswer answer = c.uaa ? uaaToken(sim, c.form) : iamToken(sim, c.form);
        EXPECT_EQ(answer.Status, c.status) << answer.Body;
        json::Value body = parse(answer.Body);
        if (c.status == 200) {
            EXPECT_FALSE(Text(body, {"access_token"}).empty());
            EXPECT_FALSE(Text(body, {"refresh_token"}).empty());
            // The two endpoints write the type in different case, and both spellings are fixed
            // here.
            EXPECT_EQ(Text(body, {"token_type"}), c.uaa ? "bearer" : "Bearer");
        } else {
            EXPECT_EQ(Text(body, {c.codeKey}), c.code);
            EXPECT_FALSE(Text(body, {c.uaa ? "error_description" : "errorDetails"}).empty());
        }
    }
}

TEST(HalvoSimTokens, SingleUseRefreshTokensAreGoodForOneRenewal) {
    // The same two renewals run with and without the option, so the reusable behaviour is checked
    // as the contrast.
    for (const bool singleUse : {false, true}) {
        SCOPED_TRACE(singleUse ? "--single-use-refresh" : "reusable");
        HalvoSim sim(singleUse ? std::vector<std::string>{"--single-use-refresh"} : std::vector<std::string>{});
        const testsupport::SimTokens tokens = sim.IssueTokens();
        for (int use = 1; use <= 2; ++use) {
            SCOPED_TRACE(use);
            // False in just one of the four combinations: the second use under
            // --single-use-refresh.
            const bool accepted = use == 1 || !singleUse;
            EXPECT_EQ(iamToken(sim, "grant_type=refresh_token&refresh_token=" + tokens.RefreshToken).Status,
                      accepted ? 200 : 400);
            // Runs after the renewal above in the same round and still succeeds the first time, so
            // using up one kind of token leaves the other good.
            EXPECT_EQ(uaaToken(sim, "grant_type=refresh_token&refresh_token=" + tokens.UAARefreshToken).Status,
                      accepted ? 200 : 401);
        }
    }
}

TEST(HalvoSimTokens, RefreshCanSwitchAccounts) {
    HalvoSim sim;
    // The account parameters go along with the refresh token, and the new access token must carry
    // them instead of the account it was issued for.
    HttpAnswer answer = iamToken(sim, "grant_type=refresh_token&refresh_token=" + sim.IssueTokens().RefreshToken +
                                          "&bss_account=other&ims_account=77");
    ASSERT_EQ(answer.Status, 200) << answer.Body;
    json::Value claims = claimsOf(Text(parse(answer.Body), {"access_token"}));
    EXPECT_EQ(Text(claims, {"account", "bss"}), "other");
    EXPECT_EQ(Text(claims, {"account", "ims"}), "77");
}

TEST(HalvoSimTokens, ClientsKeysAndUsersAreChecked) {
    HalvoSim sim({"--client-secret", "s3", "--apikey", "k1", "--user", "alice:pw"});
    // One login attempt with its client and form. The user name is looked at only when the login
    // succeeds.
    struct Case {
        const char* name;
        bool uaa;
        std::string client, form;
        int status;
        std::string userName;
    };
    // Once a key, a user and a client secret are configured, other values are refused. A wrong
    // client gives 401, while a wrong key or password gives 400. The passcode login needs no
    // configured user and yields the default one.
    const Case cases[] = {
        {"IAM client with the configured secret", false, "nb:s3", APIKeyGrant + "&apikey=k1", 200, "demo@example.com"},
        {"IAM client with another secret", false, "nb:nb", APIKeyGrant + "&apikey=k1", 401, ""},
        {"unknown API key", false, "nb:s3", APIKeyGrant + "&apikey=k2", 400, ""},
        {"empty API key", false, "nb:s3", APIKeyGrant + "&apikey=", 400, ""},
        {"known user", false, "nb:s3", "grant_type=password&username=alice&password=pw", 200, "alice"},
        {"wrong password", false, "nb:s3", "grant_type=password&username=alice&password=no", 400, ""},
        {"passcode", false, "nb:s3", "grant_type=password&passcode=123456", 200, "demo@example.com"},
        {"UAA user", true, "cf:", "grant_type=password&username=alice&password=pw", 200, "alice"},
        {"UAA client with a secret", true, "cf:x", "grant_type=password&username=alice&password=pw", 401, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpAnswer answer = c.uaa ? uaaToken(sim, c.form, c.client) : iamToken(sim, c.form, c.client);
        EXPECT_EQ(answer.Status, c.status) << answer.Body;
        if (c.status == 200) {
            // The user name is read from the claims of the new token, which shows who the server
            // took the caller for.
            EXPECT_EQ(Text(claimsOf(Text(parse(answer.Body), {"access_token"})), {"user_name"}), c.userName);
        }
    }
}

// ------------------------------------------------------------ token checks

TEST(HalvoSimAuthentication, ServiceCallsNeedValidUnexpiredTokens) {
    // The second server exists only to sign tokens. They are well formed and unexpired but carry a
    // signature that the first one must not accept.
    HalvoSim sim, other;
    testsupport::SimTokens valid = sim.IssueTokens();
    // A negative lifetime gives tokens that ended ten seconds ago, so no waiting is needed.
    testsupport::SimTokens expired = sim.IssueTokens(-10);
    struct Case {
        const char* name;
        Headers headers;
        int status;
        const char* code;
    };
    // The two tokens have separate error codes: E0103 for an expired access token, E0104 for an
    // expired UAA token beside a valid access token. An empty UAA header counts as absent. The
    // accepted cases also vary the case of the header name and of the Bearer prefix, neither of
    // which may matter.
    const Case cases[] = {
        {"no token", {}, 401, "E0101"},
        {"not a token", {{"Authorization", "Bearer abc.def.ghi"}}, 401, "E0102"},
        {"signed by another server", {{"Authorization", "Bearer " + other.IssueTokens().AccessToken}}, 401, "E0102"},
        {"expired", {{"Authorization", "Bearer " + expired.AccessToken}}, 401, "E0103"},
        {"expired UAA token", {{"Authorization", "Bearer " + valid.AccessToken}, {"X-Auth-Uaa-Token", "bearer " + expired.UAAToken}}, 401, "E0104"},
        {"empty UAA token", {{"Authorization", "Bearer " + valid.AccessToken}, {"X-Auth-Uaa-Token", ""}}, 200, ""},
        {"both valid", {{"Authorization", "Bearer " + valid.AccessToken}, {"X-Auth-UAA-Token", "bearer " + valid.UAAToken}}, 200, ""},
        {"lower-case prefix", {{"Authorization", "bearer " + valid.AccessToken}}, 200, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpAnswer answer = sim.Request("GET", "/v1/clusters", c.headers);
        EXPECT_EQ(answer.Status, c.status) << answer.Body;
        // Only refusals have an error body to look into; the accepted calls return the cluster
        // list.
        if (c.status != 401) continue;
        EXPECT_EQ(answer.Header("Content-Type"), "application/json");
        // Compares the keys as a sequence, so a change in their order fails as well.
        EXPECT_EQ(keysOf(answer.Body), (std::vector<std::string>{"incidentID", "code", "description", "type"}));
        json::Value body = parse(answer.Body);
        EXPECT_EQ(Text(body, {"code"}), c.code);
        EXPECT_EQ(Text(body, {"type"}), "Authentication");
        EXPECT_FALSE(Text(body, {"incidentID"}).empty());
    }
    EXPECT_EQ(sim.Request("GET", "/v1/config").Status, 200) << "the public configuration needs no login";
}

TEST(HalvoSimAuthentication, TokensExpireAfterTheirLifetime) {
    HalvoSim sim({"--token-lifetime", "1"});
    HttpAnswer login = iamToken(sim, APIKeyGrant + "&apikey=k");
    Headers headers = {{"Authorization", "Bearer " + Text(parse(login.Body), {"access_token"})}};
    EXPECT_EQ(sim.Request("GET", "/v1/datacenters", headers).Status, 200);
    // 2.1 seconds pass the one-second lifetime by more than a full second, so the token is over
    // even if times are rounded to whole seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    HttpAnswer late = sim.Request("GET", "/v1/datacenters", headers);
    EXPECT_EQ(late.Status, 401);
    EXPECT_EQ(Text(parse(late.Body), {"code"}), "E0103");
}

// -------------------------------------------------------------- operations

TEST(HalvoSimOperations, ClusterAndWorkerLifecycle) {
    HalvoSim sim;
    // Adds the version prefix and a valid login, so the steps below name only the resource.
    auto call = [&](const std::string& method, const std::string& path, const std::string& body = "") {
        return sim.Authorized(method, "/v1" + path, body);
    };
    HttpAnswer created = call("POST", "/clusters", PaidCluster);
    ASSERT_EQ(created.Status, 201) << created.Body;
    std::string id = Text(parse(created.Body), {"id"});

    HttpAnswer list = call("GET", "/clusters");
    ASSERT_EQ(list.Status, 200);
    json::Value clusters = parse(list.Body);
    ASSERT_EQ(clusters.AsArray().size(), 1u);
    // A reference into the parsed list, which therefore has to stay alive for the checks below.
    // The size was asserted first, so the element exists.
    const json::Value& cluster = clusters.AsArray()[0];
    // Skipping the opening bracket leaves the first cluster's object at the start of the text.
    EXPECT_EQ(keysOf(list.Body.substr(1)),
              (std::vector<std::string>{"id", "name", "region", "dataCenter", "location", "serverURL", "state",
                                        "createdDate", "modifiedDate", "workerCount", "isPaid", "masterKubeVersion",
                                        "ingressHostname", "ingressSecretName"}));
    EXPECT_EQ(Text(cluster, {"id"}), id);
    EXPECT_EQ(Text(cluster, {"dataCenter"}), "dal10");
    EXPECT_EQ(Member(cluster, {"workerCount"}).AsNumber(), 2);
    EXPECT_TRUE(Member(cluster, {"isPaid"}).AsBool());
    EXPECT_EQ(Text(cluster, {"state"}), "normal");

    // A cluster can be addressed by its name as well as by its ID. The later calls mix the two.
    for (const std::string& ref : {std::string("alpha"), id}) EXPECT_EQ(call("GET", "/clusters/" + ref).Status, 200) << ref;
    // The name alpha is taken, so the same request a second time is a conflict and adds nothing to
    // the counts that follow.
    EXPECT_EQ(Text(parse(call("POST", "/clusters", PaidCluster).Body), {"type"}), "Conflict");

    HttpAnswer added = call("POST", "/clusters/alpha/workers", R"({"action":"add","count":3})");
    EXPECT_EQ(added.Status, 201) << added.Body;
    json::Value workers = parse(call("GET", "/clusters/" + id + "/workers").Body);
    // The two workers from the creation and the three added make five, and index 4 is the last of
    // them.
    ASSERT_EQ(workers.AsArray().size(), 5u);
    std::string worker = Text(workers.AsArray()[4], {"id"});
    EXPECT_EQ(Text(workers.AsArray()[4], {"machineType"}), "b1c.4x16");
    // The cluster was created with an empty privateVlan, so this number shows that the server
    // filled in one of the data center's own.
    EXPECT_EQ(Text(workers.AsArray()[4], {"privateVlan"}), "1502181");

    // Without provisioning time the call is answered at once and changes the worker's status text,
    // which the next line reads back.
    EXPECT_EQ(call("PUT", "/clusters/alpha/workers/" + worker, R"({"action":"os_reboot"})").Status, 204);
    EXPECT_EQ(Text(parse(call("GET", "/workers/" + worker).Body), {"status"}), "Rebooting");
    EXPECT_EQ(call("PUT", "/clusters/alpha/workers/" + worker, R"({"action":"explode"})").Status, 400);
    EXPECT_EQ(call("DELETE", "/clusters/alpha/workers/" + worker).Status, 204);
    HttpAnswer gone = call("GET", "/workers/" + worker);
    EXPECT_EQ(gone.Status, 404);
    // A missing worker has its own code, E0302, while a missing cluster below gives E0301. Both
    // are 404, so a client can tell them apart only by the code.
    EXPECT_EQ(Text(parse(gone.Body), {"code"}), "E0302");
    // Five workers less the one removed. The cluster's count has to follow the list.
    EXPECT_EQ(Member(parse(call("GET", "/clusters/alpha").Body), {"workerCount"}).AsNumber(), 4);

    EXPECT_EQ(call("DELETE", "/clusters/alpha").Status, 204);
    HttpAnswer missing = call("GET", "/clusters/alpha");
    EXPECT_EQ(missing.Status, 404);
    EXPECT_EQ(Text(parse(missing.Body), {"code"}), "E0301");
    EXPECT_EQ(Text(parse(missing.Body), {"type"}), "NotFound");
}

TEST(HalvoSimOperations, PathParametersArePercentDecodedOneSegmentEach) {
    HalvoSim sim;
    std::string body = PaidCluster;
    // A space and a slash in the name, the two characters that show whether a path is split before
    // it is decoded.
    body.replace(body.find("alpha"), 5, "team one/a");
    ASSERT_EQ(sim.Authorized("POST", "/v1/clusters", body).Status, 201);
    HttpAnswer found = sim.Authorized("GET", "/v1/clusters/team%20one%2Fa");
    EXPECT_EQ(found.Status, 200) << found.Body;
    EXPECT_EQ(Text(parse(found.Body), {"name"}), "team one/a");
    EXPECT_EQ(sim.Authorized("GET", "/v1/clusters/team%20one%2Fa/workers").Status, 200);
    // With the slash left bare the path has two segments after clusters, so it names something
    // else and is not found. Decoding before splitting would make this the same as the call above.
    EXPECT_EQ(sim.Authorized("GET", "/v1/clusters/team%20one/a").Status, 404);
}

TEST(HalvoSimOperations, CreateClusterChecksTheRequest) {
    HalvoSim sim;
    // One creation request and the status it must get. Refusals are all reported as BadRequest,
    // which the loop checks.
    struct Case {
        const char* name;
        std::string body;
        int status;
    };
    // The refused requests can share the name x because none of them creates a cluster. VLAN
    // 2230011 is accepted in fra02 and refused in dal10, so the check depends on the data center
    // and not just on the number. A worker count given as text is refused, not converted.
    const Case cases[] = {
        {"free cluster without a data center", R"({"name":"f","machineType":"free","workerNum":1})", 201},
        {"paid cluster with its VLANs", R"({"name":"p","machineType":"u1c.2x4","dataCenter":"fra02","privateVlan":"2230011","publicVlan":"2230012","workerNum":1})", 201},
        {"no name", R"({"machineType":"free","workerNum":1})", 400},
        {"no machine type", R"({"name":"x","workerNum":1})", 400},
        {"no workers", R"({"name":"x","machineType":"free","workerNum":0})", 400},
        {"negative workers", R"({"name":"x","machineType":"free","workerNum":-2})", 400},
        {"worker number as text", R"({"name":"x","machineType":"free","workerNum":"1"})", 400},
        {"paid without a data center", R"({"name":"x","machineType":"b1c.4x16","workerNum":1})", 400},
        {"unknown data center", R"({"name":"x","machineType":"b1c.4x16","dataCenter":"mars1","workerNum":1})", 400},
        {"unknown machine type", R"({"name":"x","machineType":"z9.1x1","dataCenter":"dal10","workerNum":1})", 400},
        {"VLAN of another data center", R"({"name":"x","machineType":"b1c.4x16","dataCenter":"dal10","privateVlan":"2230011","workerNum":1})", 400},
        {"public VLAN given as private", R"({"name":"x","machineType":"b1c.4x16","dataCenter":"dal10","privateVlan":"1502182","workerNum":1})", 400},
        {"unknown isolation", R"({"name":"x","machineType":"free","workerNum":1,"isolation":"shared"})", 400},
        {"not JSON", "name=x", 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpAnswer answer = sim.Authorized("POST", "/v1/clusters", c.body);
        EXPECT_EQ(answer.Status, c.status) << answer.Body;
        if (c.status == 400) {
            EXPECT_EQ(Text(parse(answer.Body), {"type"}), "BadRequest");
        }
    }
    // Relies on the first case having created the cluster f. It named no data center, and the
    // server chose dal10.
    json::Value free = parse(sim.Authorized("GET", "/v1/clusters/f").Body);
    EXPECT_FALSE(Member(free, {"isPaid"}).AsBool());
    EXPECT_EQ(Text(free, {"dataCenter"}), "dal10");
}

TEST(HalvoSimOperations, SubnetsBindingsWebhooksAndCredentials) {
    HalvoSim sim;
    ASSERT_EQ(sim.Authorized("POST", "/v1/clusters", PaidCluster).Status, 201);
    // A second cluster is needed to show what happens when a subnet already belongs to someone
    // else.
    std::string second = PaidCluster;
    second.replace(second.find("alpha"), 5, "beta");
    ASSERT_EQ(sim.Authorized("POST", "/v1/clusters", second).Status, 201);
    // One token serves the whole table, because some cases add headers of their own and therefore
    // go through Request.
    std::string token = "Bearer " + sim.IssueTokens().AccessToken;
    struct Case {
        const char* name;
        std::string method, path, body;
        Headers extra;
        int status;
    };
    // The order matters, since the cases share the server. Subnet 1541235 first goes to alpha;
    // giving it to alpha again succeeds, giving it to beta is a conflict. The second binding of
    // db-1 is refused because the first one exists.
    const Case cases[] = {
        {"add a subnet", "PUT", "/clusters/alpha/subnets/1541235", "", {}, 201},
        {"add it again", "PUT", "/clusters/alpha/subnets/1541235", "", {}, 201},
        {"subnet of another cluster", "PUT", "/clusters/beta/subnets/1541235", "", {}, 409},
        {"unknown subnet", "PUT", "/clusters/alpha/subnets/999", "", {}, 404},
        {"subnet of an unknown cluster", "PUT", "/clusters/gamma/subnets/1541236", "", {}, 404},
        {"bind a service", "POST", "/clusters/alpha/services",
         R"({"spaceGUID":"s1","serviceInstanceGUID":"db-1","namespaceID":"default"})", {}, 201},
        {"bind it again", "POST", "/clusters/alpha/services",
         R"({"spaceGUID":"s1","serviceInstanceGUID":"db-1","namespaceID":"default"})", {}, 409},
        {"bind without a namespace", "POST", "/clusters/alpha/services",
         R"({"spaceGUID":"s1","serviceInstanceGUID":"db-1","namespaceID":""})", {}, 400},
        {"webhook", "POST", "/clusters/alpha/webhooks", R"({"type":"slack","url":"https://hooks.example/x","level":"Normal"})", {}, 201},
        {"webhook of another type", "POST", "/clusters/alpha/webhooks", R"({"type":"email","url":"https://hooks.example/x","level":"Normal"})", {}, 400},
        {"webhook with a bad level", "POST", "/clusters/alpha/webhooks", R"({"type":"slack","url":"https://hooks.example/x","level":"Loud"})", {}, 400},
        {"webhook without a URL", "POST", "/clusters/alpha/webhooks", R"({"type":"slack","url":"","level":"Warning"})", {}, 400},
        {"credentials", "POST", "/credentials", "",
         {{"X-Auth-Tavrix-Username", "infra-user"}, {"X-Auth-Tavrix-APIKey", "infra-key"}}, 204},
        {"credentials without a key", "POST", "/credentials", "", {{"X-Auth-Tavrix-Username", "infra-user"}}, 400},
        {"credentials without headers", "POST", "/credentials", "", {}, 400},
        {"forget credentials", "DELETE", "/credentials", "", {}, 204},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Headers headers = c.extra;
        // The login is added to the case's own headers, so a refusal comes from the operation
        // itself and not from a missing token.
        headers.emplace_back("Authorization", token);
        HttpAnswer answer = sim.Request(c.method, "/v1" + c.path, headers, c.body);
        EXPECT_EQ(answer.Status, c.status) << answer.Body;
        if (c.status >= 400) {
            EXPECT_FALSE(Text(parse(answer.Body), {"incidentID"}).empty());
        }
    }
    // Another cluster, instance and namespace keep this binding clear of the conflict in the
    // table. Only the shape of the answer is of interest here.
    HttpAnswer bound = sim.Authorized("POST", "/v1/clusters/beta/services",
                                      R"({"spaceGUID":"s1","serviceInstanceGUID":"db-2","namespaceID":"ns"})");
    EXPECT_EQ(keysOf(bound.Body), (std::vector<std::string>{"serviceInstanceGUID", "namespaceID", "secretName", "binding"}));
    // The level is left out, unlike in the table, and the answer is a bare JSON string, not an
    // object.
    HttpAnswer hook = sim.Authorized("POST", "/v1/clusters/beta/webhooks", R"({"type":"slack","url":"http://h.example"})");
    EXPECT_TRUE(parse(hook.Body).IsString()) << hook.Body;
}

TEST(HalvoSimOperations, InfrastructureLists) {
    HalvoSim sim;
    EXPECT_EQ(parse(sim.Authorized("GET", "/v1/datacenters").Body),
              json::Value(json::Value::Array{"dal10", "fra02", "tok02"}));

    HttpAnswer types = sim.Authorized("GET", "/v1/datacenters/dal10/machine-types");
    std::vector<std::string> names;
    json::Value typeList = parse(types.Body);
    // Collects the names so that the check below asks only for the types other tests use and
    // leaves room for more.
    for (const json::Value& type : typeList.AsArray()) names.push_back(Text(type, {"name"}));
    for (const char* wanted : {"free", "b1c.4x16", "u1c.2x4"})
        EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end()) << wanted;
    EXPECT_EQ(keysOf(types.Body.substr(1)),
              (std::vector<std::string>{"name", "memory", "networkSpeed", "cores", "os", "storage", "serverType"}));

    json::Value vlans = parse(sim.Authorized("GET", "/v1/datacenters/fra02/vlans").Body);
    ASSERT_FALSE(vlans.AsArray().empty());
    // The VLAN number is a string in this answer although it holds digits. A client that decodes
    // it as a number would fail.
    EXPECT_TRUE(Member(vlans.AsArray()[0], {"properties", "vlan_number"}).IsString());
    EXPECT_FALSE(Text(vlans.AsArray()[0], {"properties", "primary_router"}).empty());

    json::Value subnets = parse(sim.Authorized("GET", "/v1/subnets").Body);
    ASSERT_FALSE(subnets.AsArray().empty());
    EXPECT_FALSE(Text(subnets.AsArray()[0], {"vlan_id"}).empty());
    EXPECT_FALSE(Text(subnets.AsArray()[0], {"properties", "display_label"}).empty());
    EXPECT_TRUE(Member(subnets.AsArray()[0], {"ip_addresses"}).IsArray());

    struct Case {
        const char* name;
        std::string method, path;
        int status;
        const char* code;
    };
    // A wrong version and a wrong resource are both unknown paths with the same code. A known path
    // with a method it does not have gives 405 instead, and an unknown data center has a code of
    // its own.
    const Case unknown[] = {
        {"unknown data center", "GET", "/v1/datacenters/mars1/vlans", 404, "E0303"},
        {"unknown resource", "GET", "/v1/nothing", 404, "E0305"},
        {"unknown version", "GET", "/v9/clusters", 404, "E0305"},
        {"method not allowed", "PATCH", "/v1/clusters", 405, "E0501"},
    };
    for (const Case& c : unknown) {
        SCOPED_TRACE(c.name);
        HttpAnswer answer = sim.Authorized(c.method, c.path);
        EXPECT_EQ(answer.Status, c.status);
        EXPECT_EQ(Text(parse(answer.Body), {"code"}), c.code);
    }
}

// ---------------------------------------------------- configuration archive

// The names and contents of a zip's entries, in their order.
std::vector<std::pair<std::string, std::string>> zipEntries(const std::string& bytes) {
    std::vector<std::pair<std::string, std::string>> entries;
    zip_error_t error;
    zip_error_init(&error);
    // The third argument, 0, leaves the bytes in the caller's hands: libzip reads them in place,
    // so they must stay alive until the archive is closed.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (!archive) {
        // An archive that opened owns its source and frees it in zip_close. When opening fails the
        // source still belongs to the caller and has to be freed here.
        if (source) zip_source_free(source);
        // Records a failure and returns an empty list, so the calling test goes on to its own
        // checks without a crash.
        ADD_FAILURE() << "not a zip";
        return entries;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, i, 0, &stat);
        // The buffer gets the uncompressed size from the entry's record. A directory has size 0
        // and ends up with empty content.
        std::string content(stat.size, '\0');
        if (zip_file_t* file = zip_fopen_index(archive, i, 0)) {
            zip_fread(file, content.data(), stat.size);
            zip_fclose(file);
        }
        // The name is copied into the list here because stat.name points into the archive and is
        // gone once that is closed.
        entries.emplace_back(stat.name, content);
    }
    zip_close(archive);
    return entries;
}

TEST(HalvoSimConfigArchive, IsAZipWithAKubeConfigAndItsCertificate) {
    HalvoSim sim;
    ASSERT_EQ(sim.Authorized("POST", "/v1/clusters", PaidCluster).Status, 201);
    HttpAnswer answer = sim.Authorized("GET", "/v1/clusters/alpha/config");
    ASSERT_EQ(answer.Status, 200);
    EXPECT_EQ(answer.Header("Content-Type"), "application/zip");

    std::vector<std::string> names;
    // The map finds contents by name, while the vector above keeps the order, which the map would
    // lose.
    std::map<std::string, std::string> contents;
    for (auto& [name, content] : zipEntries(answer.Body)) {
        names.push_back(name);
        contents[name] = content;
    }
    ASSERT_EQ(names.size(), 3u);
    // The first entry is the directory and ends in a slash, so file names can be appended to it
    // directly.
    std::string directory = names[0];
    EXPECT_TRUE(directory.starts_with("kubeConfig-") && directory.ends_with("/")) << directory;
    // A name that is not in the map yields an empty string, so a wrong file name shows as a failed
    // check on the text below.
    std::string yaml = contents[directory + "kube-config-dal10-alpha.yml"];
    std::string pem = contents[directory + "ca-dal10-alpha.pem"];
    EXPECT_NE(yaml.find("current-context: alpha\n"), std::string::npos) << yaml;
    // The certificate is named without a directory, so it is looked for beside the configuration
    // and the pair can be unpacked anywhere.
    EXPECT_NE(yaml.find("certificate-authority: ca-dal10-alpha.pem\n"), std::string::npos) << yaml;
    EXPECT_TRUE(pem.starts_with("-----BEGIN CERTIFICATE-----")) << pem;

    EXPECT_EQ(sim.Authorized("GET", "/v1/clusters/nope/config").Status, 404);
    // The same download without a token is refused, unlike the public configuration at /v1/config.
    EXPECT_EQ(sim.Request("GET", "/v1/clusters/alpha/config").Status, 401);
}

// The clusters' API servers take the user's IAM access token, so the
// configuration holds the token the download was made with, bare.
TEST(HalvoSimConfigArchive, CarriesTheCallersIAMToken) {
    HalvoSim sim;
    ASSERT_EQ(sim.Authorized("POST", "/v1/clusters", PaidCluster).Status, 201);
    // The second set has another lifetime so that the two tokens differ. With equal tokens the
    // loop could not tell whether the caller's own token was used.
    const std::string first = sim.IssueTokens().AccessToken, second = sim.IssueTokens(600).AccessToken;
    ASSERT_NE(first, second);
    for (const std::string& authorization : {"Bearer " + first, "bearer " + second}) {
        SCOPED_TRACE(authorization);
        HttpAnswer answer = sim.Request("GET", "/v1/clusters/alpha/config", {{"Authorization", authorization}});
        ASSERT_EQ(answer.Status, 200) << answer.Body;
        std::string yaml;
        for (auto& [name, content] : zipEntries(answer.Body))
            if (name.ends_with(".yml")) yaml = content;
        // Seven characters are the prefix "Bearer " in either case, so the file must hold what
        // follows it. The token is compared at the very end of the text, which also shows that
        // nothing comes after it.
        EXPECT_TRUE(yaml.ends_with("users:\n- name: \"demo@example.com\"\n  user:\n    token: " +
                                   authorization.substr(7) + "\n"))
            << yaml;
    }
}

TEST(HalvoSimConfigArchive, KubectlReadsTheConfiguration) {
    // The test needs a real kubectl and is skipped, not failed, on machines without one.
    if (testsupport::Run("/bin/sh", {"-c", "command -v kubectl"}).Status != 0) GTEST_SKIP() << "no kubectl";
    HalvoSim sim;
    ASSERT_EQ(sim.Authorized("POST", "/v1/clusters", PaidCluster).Status, 201);
    testsupport::TempDir dir;
    // The stream is a temporary and closes at the end of the statement, so the archive is complete
    // on disk before unzip reads it.
    std::ofstream(dir.Path() / "config.zip", std::ios::binary) << sim.Authorized("GET", "/v1/clusters/alpha/config").Body;
    ASSERT_EQ(testsupport::Run("/bin/sh", {"-c", "cd '" + dir.String() + "' && unzip -q config.zip"}).Status, 0);
    // --flatten replaces the certificate's file name with its contents, so
    // certificate-authority-data appears only if the file was found beside the configuration. The
    // directory has a generated name, which the shell pattern stands in for. HOME points to the
    // temporary directory to keep the user's own files out.
    testsupport::RunResult view = testsupport::Run(
        "/bin/sh", {"-c", "kubectl config view --flatten --kubeconfig " + dir.String() + "/kubeConfig-*/*.yml"},
        {.Env = {{"HOME", dir.String()}}});
    EXPECT_EQ(view.Status, 0) << view.Err;
    EXPECT_NE(view.Out.find("certificate-authority-data:"), std::string::npos) << view.Out;
    EXPECT_NE(view.Out.find("current-context: alpha"), std::string::npos) << view.Out;
}

// ------------------------------------------- public configuration, repository

TEST(HalvoSimPublic, ConfigurationAndPluginVersions) {
    HalvoSim sim({"--plugin-versions", "0.1.200,0.1.230"});
    HttpAnswer config = sim.Request("GET", "/v1/config");
    // The keys in their written order. This endpoint is called without a token.
    EXPECT_EQ(keysOf(config.Body),
              (std::vector<std::string>{"uaa_url", "nubira_url", "uaa_client_id", "uaa_client_secret", "iam_url",
                                        "iam_papurl", "iam_pdpurl", "iam_client_id", "iam_client_secret", "env_name",
                                        "acct_url"}));

    // Asks the server anew at each call, so the same lambda shows the list before and after it is
    // replaced.
    auto versions = [&] {
        std::vector<std::string> list;
        json::Value entries = parse(sim.Request("GET", "/nb/list/pelorin-service").Body);
        for (const json::Value& entry : entries.AsArray()) {
            list.push_back(Text(entry, {"version"}));
            // A time such as 2026-12-15T04:21:01Z has exactly 20 characters; an offset or
            // fractions of a second would make it longer.
            EXPECT_EQ(Text(entry, {"updated"}).size(), 20u) << "RFC 3339 in UTC";
        }
        return list;
    };
    EXPECT_EQ(versions(), (std::vector<std::string>{"0.1.200", "0.1.230"}));
    // The new list replaces the one from the start options instead of adding to it, as the next
    // check shows.
    EXPECT_EQ(sim.Request("PUT", "/_sim/plugin-versions", {}, R"(["0.1.300"])").Status, 204);
    EXPECT_EQ(versions(), (std::vector<std::string>{"0.1.300"}));
}

// ------------------------------------------------------ start-up and control

TEST(HalvoSimStart, PreCreatesClustersUnderTheChosenVersion) {
    HalvoSim sim({"--clusters", "50", "--workers", "2", "--api-version", "v2"});
    json::Value clusters = parse(sim.Authorized("GET", "/v2/clusters").Body);
    ASSERT_EQ(clusters.AsArray().size(), 50u);
    // Names count from 1 and indexes from 0, so index 6 is cluster-7.
    EXPECT_EQ(Text(clusters.AsArray()[6], {"name"}), "cluster-7");
    EXPECT_EQ(parse(sim.Authorized("GET", "/v2/clusters/cluster-7/workers").Body).AsArray().size(), 2u);
    // The chosen version takes the place of v1; the old path no longer exists.
    EXPECT_EQ(sim.Authorized("GET", "/v1/clusters").Status, 404);
}

TEST(HalvoSimStart, WritesThePortFileAndRefusesUnknownOptions) {
    testsupport::TempDir dir;
    std::string portFile = (dir.Path() / "port").string();
    // The server does not end by itself, so the run is cut off after 1.5 seconds. That time also
    // has to be enough for it to start and write the port file.
    testsupport::RunResult run = testsupport::Run(HALVO_SIM_BINARY, {"--port-file", portFile},
                                                  {.Timeout = std::chrono::milliseconds(1500)});
    EXPECT_TRUE(run.TimedOut) << "it serves until stopped";
    std::string port;
    std::ifstream(portFile) >> port;
    // The port in the file and the one in the printed line must agree, since scripts may use
    // either.
    EXPECT_EQ(run.Out, "listening on http://127.0.0.1:" + port + "\n");

    // A wrong option ends the program with status 2 before it serves, so this run needs no time
    // limit of its own.
    testsupport::RunResult bad = testsupport::Run(HALVO_SIM_BINARY, {"--bogus"});
    EXPECT_EQ(bad.Status, 2);
    EXPECT_NE(bad.Err.find("unknown option --bogus"), std::string::npos) << bad.Err;
}

TEST(HalvoSimControl, RequestLogRecordsWhatArrived) {
    HalvoSim sim;
    // The token is not valid, which does not matter: the log records what arrives, including
    // requests that are refused.
    sim.Request("POST", "/v1/clusters?dry=1", {{"Authorization", "Bearer x"}, {"X-Auth-Resource-Account", "acc"}},
                R"({"name":"n"})");
    sim.Request("GET", "/_sim/faults");
    std::vector<testsupport::RecordedRequest> log = sim.Requests();
    ASSERT_EQ(log.size(), 1u) << "control requests are not logged";
    EXPECT_EQ(log[0].Method, "POST");
    // The path is stored without its query, which has a field of its own.
    EXPECT_EQ(log[0].Path, "/v1/clusters");
    EXPECT_EQ(log[0].Query, "dry=1");
    // Asked for in lower case although it was sent in mixed case: header names are compared
    // without regard to case.
    EXPECT_EQ(log[0].Header("x-auth-resource-account"), "acc");
    EXPECT_EQ(log[0].Body, R"({"name":"n"})");
    EXPECT_FALSE(log[0].HasHeader("REMOTE_ADDR"));
    sim.ClearRequests();
    EXPECT_TRUE(sim.Requests().empty());
}

TEST(HalvoSimControl, WorkersAndClustersCanBePutIntoAnyState) {
    HalvoSim sim({"--clusters", "1", "--workers", "1"});
    // Worker IDs are made by the server, so the test has to read one from the list before it can
    // address it.
    std::string worker = Text(parse(sim.Authorized("GET", "/v1/clusters/cluster-1/workers").Body).AsArray()[0], {"id"});
    EXPECT_EQ(sim.Request("PATCH", "/_sim/workers/" + worker, {}, R"({"state":"failed","errorMessage":"disk"})").Status, 204);
    json::Value failed = parse(sim.Authorized("GET", "/v1/workers/" + worker).Body);
    EXPECT_EQ(Text(failed, {"state"}), "failed");
    EXPECT_EQ(Text(failed, {"errorMessage"}), "disk");
    // Empty values are accepted too, so tests can produce records with missing data that a real
    // service might return.
    EXPECT_EQ(sim.Request("PATCH", "/_sim/clusters/cluster-1", {}, R"({"state":"","createdDate":""})").Status, 204);
    EXPECT_EQ(Text(parse(sim.Authorized("GET", "/v1/clusters").Body).AsArray()[0], {"createdDate"}), "");
    // The ID is not among the fields that can be changed, and trying it is an error, not a silent
    // no-op.
    EXPECT_EQ(sim.Request("PATCH", "/_sim/clusters/cluster-1", {}, R"({"id":"x"})").Status, 400);
}

// ------------------------------------------------------------------ faults

TEST(HalvoSimFaults, EachKindReachesTheClient) {
    HalvoSim sim;
    std::string token = "Bearer " + sim.IssueTokens().AccessToken;
    // A fault, the request that meets it and what the client sees. Answered means that a response
    // head arrived, complete that its body did too, so a connection closed in mid-body is answered
    // but not complete.
    struct Case {
        const char* name;
        std::string fault;
        std::string method, path;
        bool answered, complete;
        int status;
        std::string body;
        std::string contentType;
    };
    // A body given as text is sent as text/plain, one given as an object as application/json,
    // unless the fault names a type. close-mid-body sends half: 3 of the 6 characters of abcdef,
    // and 12 of the 25 of the data center list, which ends in "fr. The last case has a fault for
    // POST, so the GET gets the real answer.
    const Case cases[] = {
        {"status and text", R"({"method":"GET","path":"/v1/subnets","status":503,"body":"down"})", "GET", "/v1/subnets",
         true, true, 503, "down", "text/plain"},
        {"JSON body", R"({"path":"/v1/subnets","status":404,"body":{"incidentID":"i-1"}})", "GET", "/v1/subnets", true,
         true, 404, R"({"incidentID":"i-1"})", "application/json"},
        {"content type", R"({"path":"/v1/subnets","status":200,"body":"<html>","contentType":"text/html"})", "GET",
         "/v1/subnets", true, true, 200, "<html>", "text/html"},
        {"token endpoint", R"({"path":"/oidc/token","status":500,"body":"{}"})", "POST", "/oidc/token", true, true, 500,
         "{}", "text/plain"},
        {"close without an answer", R"({"path":"/v1/datacenters","action":"close"})", "GET", "/v1/datacenters", false,
         false, 0, "", ""},
        {"close in the middle of the body", R"({"path":"/v1/datacenters","action":"close-mid-body"})", "GET",
         "/v1/datacenters", true, false, 200, R"(["dal10","fr)", "application/json"},
        {"close in the middle of an override", R"({"path":"/v1/subnets","status":200,"body":"abcdef","action":"close-mid-body"})",
         "GET", "/v1/subnets", true, false, 200, "abc", "text/plain"},
        {"prefix", R"({"pathPrefix":"/v1/clusters/","status":418})", "GET", "/v1/clusters/x/workers", true, true, 418,
         "", ""},
        {"other method", R"({"method":"POST","pathPrefix":"/v1/","status":418})", "GET", "/v1/datacenters", true, true,
         200, R"(["dal10","fra02","tok02"])", "application/json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this a fault of an earlier case could match first, since several cases use the
        // same path.
        sim.ClearFaults();
        sim.SetFaults(c.fault);
        HttpAnswer answer = sim.Request(c.method, c.path, {{"Authorization", token}});
        EXPECT_EQ(answer.Answered, c.answered);
        EXPECT_EQ(answer.Complete, c.complete);
        EXPECT_FALSE(answer.TimedOut);
        // With no response head there is no status, body or type to compare.
        if (!c.answered) continue;
        EXPECT_EQ(answer.Status, c.status);
        EXPECT_EQ(answer.Body, c.body);
        // An empty type in the table means that the case makes no statement about it.
        if (!c.contentType.empty()) {
            EXPECT_EQ(answer.Header("Content-Type"), c.contentType);
        }
    }
}

TEST(HalvoSimFaults, HeadersAreAddedToAnOverridingOrTheRealAnswer) {
    HalvoSim sim;
    // The first fault has a status and replaces the answer. The second has only headers, so the
    // real answer goes out with the header added.
    sim.SetFaults(R"([{"path":"/v1/subnets","status":429,"headers":{"Retry-After":"2"},"times":1},
                      {"path":"/v1/datacenters","headers":{"Retry-After":"Fri, 15 Jan 2027 08:00:04 GMT"}}])");
    HttpAnswer refused = sim.Authorized("GET", "/v1/subnets");
    EXPECT_EQ(refused.Status, 429);
    EXPECT_EQ(refused.Header("Retry-After"), "2");
    HttpAnswer real = sim.Authorized("GET", "/v1/datacenters");
    EXPECT_EQ(real.Status, 200);
    EXPECT_EQ(real.Body, R"(["dal10","fra02","tok02"])");
    EXPECT_EQ(real.Header("Retry-After"), "Fri, 15 Jan 2027 08:00:04 GMT");

    // Headers must be an object of text values with non-empty names. The three cases break one of
    // these conditions each: a string for the object, a number for the value, an empty name.
    for (const char* bad : {R"({"headers": "Retry-After: 2"})", R"({"headers": {"Retry-After": 2}})",
                            R"({"headers": {"": "x"}})"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(sim.Request("POST", "/_sim/faults", {}, bad).Status, 400);
    }
}

// A test's own archive, with names no service should hand out, stored as
// given and in the given order.
TEST(HalvoSimFaults, ServesAnArchiveOfGivenEntries) {
    HalvoSim sim;
    ASSERT_EQ(sim.Authorized("POST", "/v1/clusters", PaidCluster).Status, 201);
    sim.SetFaults(R"({"path": "/v1/clusters/alpha/config", "archive": [
        {"name": "..\\evil.yml", "content": "evil"}, {"name": "../evil.yml"}, {"name": "C:evil.yml", "content": "c"},
        {"name": "/abs.yml", "content": "a"}, {"name": "\\\\server\\share\\x.yml", "content": "unc"},
        {"name": "kubeConfig-1/"}, {"name": "kubeConfig-1/kube-config.yml", "content": "apiVersion: v1\n"}]})");
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"..\\evil.yml", "evil"}, {"../evil.yml", ""}, {"C:evil.yml", "c"}, {"/abs.yml", "a"},
        {"\\\\server\\share\\x.yml", "unc"}, {"kubeConfig-1/", ""}, {"kubeConfig-1/kube-config.yml", "apiVersion: v1\n"},
    };
    HttpAnswer answer = sim.Authorized("GET", "/v1/clusters/alpha/config");
    ASSERT_EQ(answer.Status, 200);
    EXPECT_EQ(answer.Header("Content-Type"), "application/zip");
    // Compares names and contents in order, so a name that was normalised, dropped or moved would
    // be noticed.
    EXPECT_EQ(zipEntries(answer.Body), entries);

    // Refused are an object in place of the list, an entry without a name, an entry with an
    // unknown field, and an archive together with a body, which would both claim to be the answer.
    for (const char* bad : {R"({"archive": {}})", R"({"archive": [{"content": "x"}]})",
                            R"({"archive": [{"name": "a", "mode": 1}]})", R"({"archive": [], "body": "x"})"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(sim.Request("POST", "/_sim/faults", {}, bad).Status, 400);
    }
}

TEST(HalvoSimFaults, DelayHangAndCount) {
    HalvoSim sim;
    // The delay is limited to one request by times, while the hanging path has no such limit and
    // stays until the faults are cleared.
    sim.SetFaults(R"([{"path":"/v1/config","delay":1.5,"times":1},{"path":"/nb/list/pelorin-service","action":"hang"}])");
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(sim.Request("GET", "/v1/config").Status, 200);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(sim.Request("GET", "/v1/config").Status, 200);
    // The second request must be faster than the delay. The first one has used up the fault's
    // single turn.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500)) << "used up after one request";

    // Uses the lower-level call for its time limit of half a second, so the test itself does not
    // wait long on a server that will not answer.
    HttpAnswer hung = testsupport::HttpExchange(sim.Port(), "GET", "/nb/list/pelorin-service", {}, "",
                                                std::chrono::milliseconds(500));
    EXPECT_TRUE(hung.TimedOut);
    EXPECT_FALSE(hung.Answered);
    // Two configuration requests and the hanging one. Its entry shows that the server read the
    // request before it fell silent and did not merely leave the connection open.
    ASSERT_EQ(sim.Requests().size(), 3u) << "the hanging request was read";
    sim.ClearFaults();
    EXPECT_EQ(sim.Request("GET", "/nb/list/pelorin-service").Status, 200);
}

TEST(HalvoSimFaults, LoadedFromAFileAtStartAndChecked) {
    testsupport::TempDir dir;
    // The file wraps its list in an object under faults, while the control endpoint is given a
    // single fault or a bare list elsewhere in these tests.
    std::ofstream(dir.Path() / "faults.json") << R"({"faults":[{"path":"/v1/config","status":502}]})";
    HalvoSim sim({"--faults", (dir.Path() / "faults.json").string()});
    EXPECT_EQ(sim.Request("GET", "/v1/config").Status, 502);
    // A cut-off text, an unknown action, a status below the valid range and a misspelt field. The
    // last one matters for test authors: a typing error is reported and does not become a fault
    // that matches more than intended.
    for (const char* bad : {"{", R"({"path":"/x","action":"explode"})", R"({"status":99})", R"({"pth":"/x"})"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(sim.Request("POST", "/_sim/faults", {}, bad).Status, 400);
    }
}

TEST(HalvoSimFaults, HttpsServesTheSameWithTheGivenCertificate) {
    // Both tools are needed: one makes the certificate, the other speaks HTTPS to the server.
    if (testsupport::Run("/bin/sh", {"-c", "command -v openssl && command -v curl"}).Status != 0)
        GTEST_SKIP() << "needs openssl and curl";
    testsupport::TempDir dir;
    std::string cert = (dir.Path() / "cert.pem").string(), key = (dir.Path() / "key.pem").string();
    // Makes a self-signed certificate for localhost without a passphrase on its key, so the server
    // can load it unattended. It is valid for one day, enough for a single run.
    ASSERT_EQ(testsupport::Run("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
                                           "-nodes", "-subj", "/CN=localhost", "-days", "1", "-keyout", key, "-out", cert})
                  .Status,
              0);
    // One shell script starts the server in the background, waits up to 100 times 0.1 s for a
    // non-empty port file, fetches the configuration and stops the server. The certificate is its
    // own authority for curl, and the address uses the name localhost that it was made for.
    testsupport::RunResult start = testsupport::Run(
        "/bin/sh", {"-c", std::string(HALVO_SIM_BINARY) + " --cert " + cert + " --key " + key +
                              " --port-file " + dir.String() + "/port & "
                              "for i in $(seq 100); do [ -s " + dir.String() + "/port ] && break; sleep 0.1; done; "
                              "curl -s --cacert " + cert + " https://localhost:$(cat " + dir.String() + "/port)/v1/config; kill $!"});
    // The server and curl write to the same output, so both its start message and the fetched
    // configuration are found there.
    EXPECT_NE(start.Out.find("listening on https://127.0.0.1:"), std::string::npos) << start.Out << start.Err;
    EXPECT_NE(start.Out.find("\"env_name\":\"halvo-sim\""), std::string::npos) << start.Out << start.Err;
}

// ------------------------------------------------------ provisioning over time

// Moves the clock the sim's provisioning runs on.
void advance(const HalvoSim& sim, double seconds) {
    // The amount is added to the clock and does not set it, so callers pass the step from the last
    // moment, not the moment itself.
    HttpAnswer answer = sim.Request("POST", "/_sim/clock", {}, "{\"advance\": " + std::to_string(seconds) + "}");
    EXPECT_EQ(answer.Status, 204) << answer.Body;
}

// The cluster the provisioning tests work on, with its two workers. It is created before the clock
// is moved, so it starts at the first stage of its deployment.
void createAlpha(const HalvoSim& sim) {
    HttpAnswer created = sim.Authorized("POST", "/v1/clusters", PaidCluster);
    EXPECT_EQ(created.Status, 201) << created.Body;
}

// Looks the worker up by its place in the list, since IDs are made by the server. An error answer
// or an index past the end gives an empty string, so the caller's next check fails instead of the
// access.
std::string workerOfAlpha(const HalvoSim& sim, size_t index) {
    json::Value workers = parse(sim.Authorized("GET", "/v1/clusters/alpha/workers").Body);
    return workers.IsArray() && index < workers.AsArray().size() ? Text(workers.AsArray()[index], {"id"}) : "";
}

// The record a case follows: a cluster, or one of its workers.
struct Watched {
    // An empty worker means that the cluster itself is followed.
    std::string cluster, worker;
};

// What the record shows at a moment after the case's start: its state, and a
// worker's status and error message; without a state it is gone.
struct Sight {
    // Seconds since the case's start, not since the previous sight. The loop that uses it works
    // out the difference.
    double at;
    // A null pointer stands for a record that no longer exists, which is different from an empty
    // state.
    const char* state;
    const char* status = "";
    const char* details = "";
};

// Checks the record both as its own GET and as its list show it: the list is
// kept as text between changes, so a change that only the clock made must reach it too.
void expectSight(const HalvoSim& sim, const Watched& watched, const Sight& sight) {
    const bool cluster = watched.worker.empty();
    HttpAnswer one = sim.Authorized("GET", cluster ? "/v1/clusters/" + watched.cluster : "/v1/workers/" + watched.worker);
    HttpAnswer list = sim.Authorized("GET", cluster ? "/v1/clusters" : "/v1/clusters/" + watched.cluster + "/workers");
    json::Value listed;
    json::Value entries = parse(list.Body);
    // Once a cluster is gone its worker list is an error object, not an array. It then counts as
    // an empty list and the record as not listed.
    for (const json::Value& entry : entries.IsArray() ? entries.AsArray() : json::Value::Array{})
        if (Text(entry, {cluster ? "name" : "id"}) == (cluster ? watched.cluster : watched.worker)) listed = entry;
    // A removed record has to disappear from both views: its own address gives 404 and the list no
    // longer has it.
    if (!sight.state) {
        EXPECT_EQ(one.Status, 404) << one.Body;
        EXPECT_TRUE(listed.IsNull()) << list.Body;
        return;
    }
    // Stops here when the record is missing, because its body would then be an error without the
    // fields compared below. This leaves only the helper, not the calling test.
    ASSERT_EQ(one.Status, 200) << one.Body;
    json::Value record = parse(one.Body);
    EXPECT_EQ(Text(record, {"state"}), sight.state);
    EXPECT_EQ(Text(listed, {"state"}), sight.state) << list.Body;
    // The expected status and message describe workers; the cases about clusters leave them empty.
    if (cluster) return;
    EXPECT_EQ(Text(record, {"status"}), sight.status);
    EXPECT_EQ(Text(listed, {"status"}), sight.status);
    EXPECT_EQ(Text(record, {"errorMessage"}), sight.details);
}

TEST(HalvoSimProvisioning, RecordsPassThroughTheirStatesOverTime) {
    // The time one step takes. The sights below lie on both sides of it, at 9 and at 10.5, so a
    // change that comes too early or too late is caught.
    constexpr double seconds = 10;
    // alpha with its two workers, done with deploying.
    auto deployed = [](const HalvoSim& sim) {
        createAlpha(sim);
        // One second more than the deployment takes, so the cluster and its workers are surely
        // ready when the case acts on them.
        advance(sim, seconds + 1);
    };
    auto action = [](const HalvoSim& sim, const std::string& worker, const char* name) {
        HttpAnswer answer = sim.Authorized("PUT", "/v1/clusters/alpha/workers/" + worker,
                                           std::string(R"({"action":")") + name + "\"}");
        EXPECT_EQ(answer.Status, 204) << answer.Body;
    };
    // Returns a start function for the cases that differ only in the action's name. The captures
    // are copies, so the returned function stays valid after this call has ended.
    auto actedOn = [=](const char* name) {
        return [=](const HalvoSim& sim) {
            deployed(sim);
            action(sim, workerOfAlpha(sim, 0), name);
            return Watched{"alpha", workerOfAlpha(sim, 0)};
        };
    };
    // A named sequence: start brings a new server to the moment that counts as zero and says which
    // record to follow, and sights list what it must show from then on.
    struct Case {
        const char* name;
        std::function<Watched(const HalvoSim&)> start;
        std::vector<Sight> sights;
    };
    // A new worker passes from provisioning to provisioned between 4 and 6 seconds and is ready
    // after 10, the same moment its cluster becomes normal. Reloads, reboots and removals take the
    // full 10 seconds in one state.
    const Case cases[] = {
        {"new cluster",
         [](const HalvoSim& sim) { return createAlpha(sim), Watched{"alpha", ""}; },
         {{0, "deploying"}, {9, "deploying"}, {10.5, "normal"}, {100, "normal"}}},
        {"a new cluster's worker",
         [](const HalvoSim& sim) { return createAlpha(sim), Watched{"alpha", workerOfAlpha(sim, 1)}; },
         {{0, "provisioning", "Provisioning"},
          {4, "provisioning", "Provisioning"},
          {6, "provisioned", "Provisioned"},
          {9, "provisioned", "Provisioned"},
          {10.5, "normal", "Ready"}}},
        {"added worker",
         [=](const HalvoSim& sim) {
             deployed(sim);
             // The answer to adding workers is a list of their IDs, from which the single new one
             // is taken.
             HttpAnswer added = sim.Authorized("POST", "/v1/clusters/alpha/workers", R"({"action":"add","count":1})");
             json::Value ids = parse(added.Body);
             return Watched{"alpha", ids.IsArray() && !ids.AsArray().empty() ? ids.AsArray()[0].AsString() : ""};
         },
         {{0, "provisioning", "Provisioning"}, {6, "provisioned", "Provisioned"}, {10.5, "normal", "Ready"}}},
        {"reload", actedOn("reload"), {{0, "reloading", "Reloading"}, {9, "reloading", "Reloading"}, {10.5, "normal", "Ready"}}},
        {"OS reboot", actedOn("os_reboot"), {{0, "rebooting", "Rebooting"}, {9, "rebooting", "Rebooting"}, {10.5, "normal", "Ready"}}},
        {"power cycle", actedOn("power_cycle"),
         {{0, "rebooting", "Power cycling"}, {9, "rebooting", "Power cycling"}, {10.5, "normal", "Ready"}}},
        {"worker removal",
         [=](const HalvoSim& sim) {
             deployed(sim);
             std::string worker = workerOfAlpha(sim, 0);
             EXPECT_EQ(sim.Authorized("DELETE", "/v1/clusters/alpha/workers/" + worker).Status, 204);
             return Watched{"alpha", worker};
         },
         {{0, "deleting", "Deleting"}, {9, "deleting", "Deleting"}, {10.5, nullptr}}},
        {"a worker removed while provisioning, then asked to reload",
         [=](const HalvoSim& sim) {
             createAlpha(sim);
             std::string worker = workerOfAlpha(sim, 0);
             // Removing a worker that is not ready yet is accepted and starts its own 10 seconds,
             // replacing the provisioning under way.
             EXPECT_EQ(sim.Authorized("DELETE", "/v1/clusters/alpha/workers/" + worker).Status, 204);
             advance(sim, 5);
             // Five seconds in, a second removal and a reload are accepted but change nothing: the
             // worker goes 10 seconds after the first removal, which is 5 seconds after this
             // case's start. It is therefore still there at 4 and gone at 5.5.
             EXPECT_EQ(sim.Authorized("DELETE", "/v1/clusters/alpha/workers/" + worker).Status, 204);
             action(sim, worker, "reload");
             return Watched{"alpha", worker};
         },
         {{0, "deleting", "Deleting"}, {4, "deleting", "Deleting"}, {5.5, nullptr}}},
        {"cluster removal",
         [=](const HalvoSim& sim) {
             deployed(sim);
             EXPECT_EQ(sim.Authorized("DELETE", "/v1/clusters/alpha").Status, 204);
             return Watched{"alpha", ""};
         },
         {{0, "deleting"}, {9, "deleting"}, {10.5, nullptr}}},
        {"a removed cluster's workers go with it",
         [=](const HalvoSim& sim) {
             deployed(sim);
             // Only the cluster shows the removal. Its workers keep their ready state until they
             // vanish together with it.
             EXPECT_EQ(sim.Authorized("DELETE", "/v1/clusters/alpha").Status, 204);
             return Watched{"alpha", workerOfAlpha(sim, 0)};
         },
         {{0, "normal", "Ready"}, {10.5, nullptr}}},
        {"a worker put into a state by hand stays there",
         [](const HalvoSim& sim) {
             createAlpha(sim);
             std::string worker = workerOfAlpha(sim, 0);
             // Setting the state by hand ends the automatic course, so the worker does not become
             // normal at 10 seconds. The status text was not set and stays at Provisioning.
             EXPECT_EQ(sim.Request("PATCH", "/_sim/workers/" + worker, {}, R"({"state":"failed"})").Status, 204);
             return Watched{"alpha", worker};
         },
         {{0, "failed", "Provisioning"}, {10.5, "failed", "Provisioning"}}},
        {"a fault fails the named worker's provisioning",
         [](const HalvoSim& sim) {
             createAlpha(sim);
             std::string worker = workerOfAlpha(sim, 1);
             // Set after the cluster was created and still in time: the fault takes effect at the
             // end of provisioning, so the worker passes through provisioned before it fails with
             // the given message.
             sim.SetFaults(R"({"action":"provision-fail","worker":")" + worker + R"(","message":"No capacity in dal10"})");
             return Watched{"alpha", worker};
         },
         {{6, "provisioned", "Provisioned"}, {10.5, "provision_failed", "Provision failed", "No capacity in dal10"}}},
        {"the named worker's sibling is untouched",
         [](const HalvoSim& sim) {
             createAlpha(sim);
             // Names the second worker while the case follows the first, which has to become ready
             // as usual.
             sim.SetFaults(R"({"action":"provision-fail","worker":")" + workerOfAlpha(sim, 1) + "\"}");
             return Watched{"alpha", workerOfAlpha(sim, 0)};
         },
         {{10.5, "normal", "Ready"}}},
        {"a reload mends a failed worker",
         [=](const HalvoSim& sim) {
             createAlpha(sim);
             std::string worker = workerOfAlpha(sim, 0);
             sim.SetFaults(R"({"action":"provision-fail","worker":")" + worker + "\"}");
             // Goes past the end of provisioning so that the worker has failed before the reload
             // is requested. The fault is still set, yet the reload succeeds, since it concerns
             // provisioning alone.
             advance(sim, seconds + 1);
             action(sim, worker, "reload");
             return Watched{"alpha", worker};
         },
         {{0, "reloading", "Reloading"}, {10.5, "normal", "Ready"}}},
        {"a fault keeps the cluster deploying",
         [](const HalvoSim& sim) {
             // The fault is set before the cluster exists, which works because it refers to the
             // cluster by name.
             sim.SetFaults(R"({"action":"deploy-stall","cluster":"alpha"})");
             createAlpha(sim);
             return Watched{"alpha", ""};
         },
         {{10.5, "deploying"}, {10000, "deploying"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each case, so no records, faults or clock steps carry over from the one
        // before.
        HalvoSim sim({"--provision-seconds", std::to_string(seconds)});
        Watched watched = c.start(sim);
        double now = 0;
        for (const Sight& sight : c.sights) {
            SCOPED_TRACE("at " + std::to_string(sight.at) + " s");
            // Moves by the difference to the last sight: moments of 0, 9, 10.5 and 100 give steps
            // of 0, 9, 1.5 and 89.5. Real time runs on as well, so the sights keep half a second
            // or more away from the changes.
            advance(sim, sight.at - now);
            now = sight.at;
            expectSight(sim, watched, sight);
        }
    }
}

// Without provisioning time the faults about records take effect at once, on
// the next records (as many as "times" says) or on the named ones.
TEST(HalvoSimProvisioning, FaultsWithoutProvisioningTime) {
    HalvoSim sim;
    // The first fault names no worker and is good for one record, so it hits the first worker
    // created, which is alpha's. The second waits for a cluster named beta.
    sim.SetFaults(R"([{"action":"provision-fail","times":1},{"action":"deploy-stall","cluster":"beta"}])");
    createAlpha(sim);
    // Created after alpha: beta meets the fault that names it, and gamma shows that neither fault
    // spreads further.
    for (const char* name : {"beta", "gamma"}) {
        std::string body = PaidCluster;
        body.replace(body.find("alpha"), 5, name);
        EXPECT_EQ(sim.Authorized("POST", "/v1/clusters", body).Status, 201);
    }
    expectSight(sim, {"alpha", ""}, {0, "normal"});
    // The fault gave no message, so the server's default text appears.
    expectSight(sim, {"alpha", workerOfAlpha(sim, 0)},
                {0, "provision_failed", "Provision failed", "The worker could not be provisioned."});
    expectSight(sim, {"alpha", workerOfAlpha(sim, 1)}, {0, "normal", "Ready"});
    expectSight(sim, {"beta", ""}, {0, "deploying"});
    expectSight(sim, {"gamma", ""}, {0, "normal"});
    // The remaining fault is compared as exact text, which also shows that fields that were not
    // set are left out.
    EXPECT_EQ(sim.Request("GET", "/_sim/faults").Body, R"([{"cluster":"beta","action":"deploy-stall"}])")
        << "the counted fault is used up, the named one stays";

    // Faults about records and faults about requests have separate fields. A path on a
    // provisioning fault, a worker or a delay on a cluster fault, a message on a request fault and
    // a number as a worker are refused.
    for (const char* bad : {R"({"action":"provision-fail","path":"/v1/clusters"})",
                            R"({"action":"deploy-stall","worker":"w1"})", R"({"action":"deploy-stall","delay":1})",
                            R"({"path":"/v1/clusters","message":"m"})", R"({"action":"provision-fail","worker":5})"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(sim.Request("POST", "/_sim/faults", {}, bad).Status, 400);
    }
}

TEST(HalvoSimProvisioning, RunsOnRealTimeAndIsSetWhileRunning) {
    // Here the time really passes. The first check has to come within 0.3 seconds of the creation,
    // and the pause of 0.4 seconds then goes past the end of it.
    HalvoSim sim({"--provision-seconds", "0.3"});
    createAlpha(sim);
    expectSight(sim, {"alpha", ""}, {0, "deploying"});
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    expectSight(sim, {"alpha", ""}, {0, "normal"});

    // With zero seconds both creation and removal take effect at once: beta is normal at its first
    // sight and gone right after its removal.
    EXPECT_EQ(sim.Request("PUT", "/_sim/provisioning", {}, R"({"seconds":0})").Status, 204);
    std::string body = PaidCluster;
    body.replace(body.find("alpha"), 5, "beta");
    EXPECT_EQ(sim.Authorized("POST", "/v1/clusters", body).Status, 201);
    expectSight(sim, {"beta", ""}, {0, "normal"});
    EXPECT_EQ(sim.Authorized("DELETE", "/v1/clusters/beta").Status, 204);
    expectSight(sim, {"beta", ""}, {0, nullptr});

    // Applies to steps begun from now on. The removal of alpha takes time again, so the cluster is
    // still seen as deleting.
    EXPECT_EQ(sim.Request("PUT", "/_sim/provisioning", {}, R"({"seconds":2.5})").Status, 204);
    EXPECT_EQ(sim.Authorized("DELETE", "/v1/clusters/alpha").Status, 204);
    expectSight(sim, {"alpha", ""}, {0, "deleting"});

    struct Case {
        const char* name;
        std::string method, path, body;
    };
    // The time must be a non-negative number, and the clock moves only forward. A bare number is
    // refused too, since the amount has to be named in an object.
    const Case refused[] = {
        {"negative time", "PUT", "/_sim/provisioning", R"({"seconds":-1})"},
        {"time as text", "PUT", "/_sim/provisioning", R"({"seconds":"1"})"},
        {"no time", "PUT", "/_sim/provisioning", "{}"},
        {"clock going back", "POST", "/_sim/clock", R"({"advance":-5})"},
        {"clock without an amount", "POST", "/_sim/clock", "5"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sim.Request(c.method, c.path, {}, c.body).Status, 400);
    }
    // The start option follows the same rule: a negative number, a word and an infinite value end
    // the program with status 2 and a message that names the option.
    for (const char* bad : {"-1", "soon", "inf"}) {
        SCOPED_TRACE(bad);
        testsupport::RunResult run = testsupport::Run(HALVO_SIM_BINARY, {"--provision-seconds", bad});
        EXPECT_EQ(run.Status, 2);
        EXPECT_NE(run.Err.find("--provision-seconds"), std::string::npos) << run.Err;
    }
}

}  // namespace
