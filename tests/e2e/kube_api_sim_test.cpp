// halvo-sim's stand-in for the clusters' Kubernetes API (--kube-api) as its
// clients see it: where the clusters and their downloaded configuration
// point, the certificate the archive's CA vouches for, the bearer-token
// check, the answers kubectl needs, and kubectl itself.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <zip.h>

#include <fstream>
#include <map>

#include "json_paths.h"
#include "sdk/common/json/reader.h"
#include "support/e2e.h"
#include "support/test_authority.h"

namespace {

using testsupport::HalvoSim;
using testsupport::HttpAnswer;
using testsupport::TempDir;
using ::testing::HasSubstr;

// Compared byte for byte with the refused answers, so the key order and the lack of spaces are
// part of what is tested.
const std::string UnauthorizedStatus =
    R"({"kind":"Status","apiVersion":"v1","metadata":{},"status":"Failure","message":"Unauthorized",)"
    R"("reason":"Unauthorized","code":401})";

json::Value parse(const std::string& text) { return e2e::ParseJson(text); }
using e2e::Member;
using e2e::Text;

// The files of a zip by name.
std::map<std::string, std::string> zipFiles(const std::string& bytes) {
    // Stays empty when the bytes are no zip. The failure added below does not end the test by
    // itself, so the caller has to check what it got.
    std::map<std::string, std::string> files;
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer with the caller: libzip reads straight from `bytes`, which must
    // therefore outlive the archive.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (!archive) {
        // Opening an archive takes over its source, and zip_close then frees it. After a failed
        // open the source still belongs to this function and has to be freed here.
        if (source) zip_source_free(source);
        ADD_FAILURE() << "not a zip";
        return files;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, i, 0, &stat);
        // stat.size is the uncompressed size, so one zip_fread into a buffer of that length takes
        // the whole entry.
        std::string content(stat.size, '\0');
        if (zip_file_t* file = zip_fopen_index(archive, i, 0)) {
            zip_fread(file, content.data(), stat.size);
            zip_fclose(file);
        }
        files[stat.name] = content;
    }
    zip_close(archive);
    return files;
}

// `answered` separates a request that got no HTTP answer, such as one with a failed handshake,
// from one the server refused. Without an answer the status stays 0, so a test that compares just
// the status fails too, and `error` says why.
struct KubeAnswer {
    bool answered = false;
    std::string error;  // why there is no answer
    int status = 0;
    std::string contentType, body;
};

// One request over HTTPS that trusts only `caFile` and checks the host name.
KubeAnswer kubeRequest(const std::string& host, int port, const std::string& caFile, const std::string& method,
                       const std::string& path, const std::string& authorization) {
    httplib::SSLClient client(host, port);
    client.set_ca_cert_path(caFile.c_str());
    client.enable_server_certificate_verification(true);
    // A server that accepts the connection and then hangs gives an unanswered request after ten
    // seconds instead of blocking the test run.
    client.set_connection_timeout(10);
    client.set_read_timeout(10);
    httplib::Headers headers;
    // An empty string means no Authorization header at all, not a header with an empty value. The
    // tests for a missing token rely on this.
    if (!authorization.empty()) headers.emplace("Authorization", authorization);
    // Any method other than "POST" is sent as a GET, so a test for another method needs a new
    // branch here.
    httplib::Result result = method == "POST" ? client.Post(path.c_str(), headers, "{}", "application/json")
                                              : client.Get(path.c_str(), headers);
    KubeAnswer answer;
    if (!result) {
        answer.error = httplib::to_string(result.error());
        return answer;
    }
    answer.answered = true;
    answer.status = result->status;
    answer.contentType = result->get_header_value("Content-Type");
    answer.body = result->body;
    return answer;
}

// A halvo-sim with the Kubernetes API and one cluster, and what a download of
// that cluster's configuration gives.
class KubeAPISim : public ::testing::Test {
protected:
    // The order matters: the port shows that the API is up, the token is needed for the download,
    // and the download supplies the CA without which no later HTTPS request would be trusted. A
    // failed ASSERT in SetUp keeps the test body from running.
    void SetUp() override {
        ASSERT_GT(sim_.KubeAPIPort(), 0);
        // Kept for the whole test, because the downloaded kubeconfig must contain this very token
        // and most requests sign in with it.
        token_ = sim_.IssueTokens().AccessToken;
        HttpAnswer download =
            sim_.Request("GET", "/v1/clusters/cluster-1/config", {{"Authorization", "Bearer " + token_}});
        ASSERT_EQ(download.Status, 200) << download.Body;
        // The files are told apart by their extensions, so the archive's exact file names don't
        // matter here. With several of one kind, the last by name would win, as the map is sorted.
        for (const auto& [name, content] : zipFiles(download.Body)) {
            if (name.ends_with(".yml")) kubeconfig_ = content;
            if (name.ends_with(".pem")) caPEM_ = content;
        }
        // A download that was no zip, or had no .yml in it, ends here.
        ASSERT_FALSE(kubeconfig_.empty());
        ASSERT_TRUE(caPEM_.starts_with("-----BEGIN CERTIFICATE-----")) << caPEM_;
        // httplib and kubectl both take the CA as a path, hence the file. The temporary stream
        // below is closed at the end of its statement, so the file is complete before the first
        // request reads it.
        caFile_ = (dir_.Path() / "ca.pem").string();
        std::ofstream(caFile_) << caPEM_;
    }

    // The authorization is the full header value, type included; getAuthorized adds "Bearer " and
    // the fixture's token.
    KubeAnswer get(const std::string& path, const std::string& authorization) const {
        return kubeRequest("127.0.0.1", sim_.KubeAPIPort(), caFile_, "GET", path, authorization);
    }
    KubeAnswer getAuthorized(const std::string& path) const { return get(path, "Bearer " + token_); }

    // The one cluster asked for here is the cluster-1 whose configuration SetUp downloads.
    HalvoSim sim_{{"--kube-api", "--clusters", "1"}};
    TempDir dir_{"kube-api"};
    std::string token_;  // the IAM access token the configuration was downloaded with
    std::string kubeconfig_, caPEM_, caFile_;
};

// ------------------------------------------------- where the clusters point

TEST_F(KubeAPISim, ClustersAndTheirConfigurationPointAtIt) {
    const std::string url = "https://127.0.0.1:" + std::to_string(sim_.KubeAPIPort());
    EXPECT_EQ(sim_.KubeAPIURL(), url);
    // Creates a cluster after the start, so that the loop covers both a cluster made by --clusters
    // and one made through the API. Both must get the same address.
    ASSERT_EQ(sim_.Authorized("POST", "/v1/clusters", R"({"name":"later","machineType":"free","workerNum":1})").Status,
              201);
    for (const char* cluster : {"cluster-1", "later"}) {
        SCOPED_TRACE(cluster);
        EXPECT_EQ(Text(parse(sim_.Authorized("GET", std::string("/v1/clusters/") + cluster).Body), {"serverURL"}), url);
    }
    // The line breaks at both ends make this match a whole line at its exact indentation. Without
    // the last one, a port 4001 would also be found in 40012.
    EXPECT_THAT(kubeconfig_, HasSubstr("\n    server: " + url + "\n"));
    EXPECT_THAT(kubeconfig_, HasSubstr("\n    token: " + token_ + "\n"));
}

// Without --kube-api the clusters get an address from the simulator itself. The regex has to match
// the whole text, but leaves the port open.
TEST(KubeAPISimStart, ClustersKeepTheirOwnAddressesWithoutIt) {
    HalvoSim sim({"--clusters", "1"});
    EXPECT_EQ(sim.KubeAPIURL(), "");
    EXPECT_THAT(Text(parse(sim.Authorized("GET", "/v1/clusters/cluster-1").Body), {"serverURL"}),
                ::testing::MatchesRegex(R"(https://dal10\.pelorin\.example:[0-9]+)"));
}

TEST(KubeAPISimStart, TakesTheChosenPort) {
    // A port that was free a moment ago.
    int port = 0;
    {
        // The probe lives just for this block. It must be gone before the next simulator starts,
        // or the port would still be taken.
        HalvoSim probe({"--kube-api"});
        port = probe.KubeAPIPort();
    }
    ASSERT_GT(port, 0);
    // The port option is given without --kube-api, so it also has to switch the API on by itself.
    HalvoSim sim({"--kube-api-port", std::to_string(port)});
    EXPECT_EQ(sim.KubeAPIPort(), port);
    // One value below the range, one just above the highest port 65535, and one that is not a
    // number. Each must end the program with status 2 and a message that names the option.
    for (const char* bad : {"-1", "65536", "x"}) {
        SCOPED_TRACE(bad);
        testsupport::RunResult run = testsupport::Run(HALVO_SIM_BINARY, {"--kube-api-port", bad});
        EXPECT_EQ(run.Status, 2);
        EXPECT_THAT(run.Err, HasSubstr("--kube-api-port"));
    }
}

// The certificate is good for the loopback address and name, and only
// through the CA that the configuration archive ships.
TEST_F(KubeAPISim, TheArchivesCAVouchesForItsCertificate) {
    // A working CA of its own that did not issue the simulator's certificate.
    testsupport::TestAuthority otherAuthority;
    struct Case {
        const char* name;
        std::string host, caFile;
        bool trusted;
    };
    // The last case uses the same address as the first, so the CA is the one thing that can make
    // it fail.
    const Case cases[] = {
        {"by address", "127.0.0.1", caFile_, true},
        {"by name", "localhost", caFile_, true},
        {"another CA", "127.0.0.1", otherAuthority.CAFile, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KubeAnswer answer = kubeRequest(c.host, sim_.KubeAPIPort(), c.caFile, "GET", "/api", "Bearer " + token_);
        // A certificate that does not verify ends the handshake, so the distrusted case shows up
        // as no answer at all and not as an HTTP status.
        EXPECT_EQ(answer.answered, c.trusted) << answer.error;
        if (c.trusted) {
            EXPECT_EQ(answer.status, 200) << answer.body;
        }
    }
}

// ------------------------------------------------------------ bearer tokens

TEST_F(KubeAPISim, TakesOnlyValidUnexpiredIAMTokensAsBearerTokens) {
    // A second simulator, whose tokens are well formed and unexpired but must not be accepted by
    // the first.
    HalvoSim other;
    struct Case {
        const char* name;
        std::string authorization;
        int status;
    };
    // IssueTokens takes the lifetime, so -10 gives a token that has already expired and no wait is
    // needed. The tampered token has its last two characters replaced: one ending in "xQ" then
    // ends in "AA", and one already ending in "AA" gets "BB", so that it really differs.
    const Case cases[] = {
        {"valid", "Bearer " + token_, 200},
        {"valid, lower-case type", "bearer " + sim_.IssueTokens(60).AccessToken, 200},
        {"missing", "", 401},
        {"without its type", token_, 401},
        {"another type", "Basic " + token_, 401},
        {"type alone", "Bearer ", 401},
        {"not a token", "Bearer abc.def.ghi", 401},
        {"signed by another server", "Bearer " + other.IssueTokens().AccessToken, 401},
        {"tampered with", "Bearer " + token_.substr(0, token_.size() - 2) + (token_.ends_with("AA") ? "BB" : "AA"), 401},
        {"expired", "Bearer " + sim_.IssueTokens(-10).AccessToken, 401},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The unknown path is there to fix the order of the checks: with a bad token it gives 401
        // like the others, and just a valid token gets as far as the 404. A caller without a token
        // can't find out which paths exist.
        for (const char* path : {"/api/v1/namespaces", "/api", "/nowhere"}) {
            SCOPED_TRACE(path);
            KubeAnswer answer = get(path, c.authorization);
            ASSERT_TRUE(answer.answered) << answer.error;
            if (c.status == 401) {
                EXPECT_EQ(answer.status, 401);
                EXPECT_EQ(answer.contentType, "application/json");
                EXPECT_EQ(answer.body, UnauthorizedStatus);
            } else {
                EXPECT_EQ(answer.status, std::string(path) == "/nowhere" ? 404 : 200) << answer.body;
            }
        }
    }
}

// ------------------------------------------------------------ what it serves

TEST_F(KubeAPISim, ServesDiscoveryAndTheNamespaces) {
    // Part of the expected /api answer, which repeats the port that this run happened to get.
    const std::string address = "127.0.0.1:" + std::to_string(sim_.KubeAPIPort());
    struct Case {
        const char* path;
        std::string body;  // the whole answer; empty: checked below
    };
    // Bodies that are the same in every run, apart from the port, are compared whole. The
    // namespaces hold uids and times, so those entries leave the body empty and are checked field
    // by field after the loop, as is the version. The entry with limit=500 is the form of the list
    // request that kubectl sends.
    const Case cases[] = {
        {"/api", R"({"kind":"APIVersions","versions":["v1"],"serverAddressByClientCIDRs":[{"clientCIDR":"0.0.0.0/0",)"
                 R"("serverAddress":")" + address + R"("}]})"},
        {"/apis", R"({"kind":"APIGroupList","apiVersion":"v1","groups":[]})"},
        {"/api/v1", R"({"kind":"APIResourceList","groupVersion":"v1","resources":[{"name":"namespaces",)"
                    R"("singularName":"namespace","namespaced":false,"kind":"Namespace","verbs":["get","list"],)"
                    R"("shortNames":["ns"]}]})"},
        {"/api/v1/namespaces", ""},
        {"/api/v1/namespaces?limit=500", ""},
        {"/version", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        KubeAnswer answer = getAuthorized(c.path);
        ASSERT_EQ(answer.status, 200) << answer.error << answer.body;
        EXPECT_EQ(answer.contentType, "application/json");
        if (!c.body.empty()) {
            EXPECT_EQ(answer.body, c.body);
        }
    }

    json::Value list = parse(getAuthorized("/api/v1/namespaces").body);
    EXPECT_EQ(Text(list, {"kind"}), "NamespaceList");
    EXPECT_EQ(Text(list, {"apiVersion"}), "v1");
    std::vector<std::string> names, uids;
    // Given a name so that it lives through the loop. A range-for over a part of a temporary may
    // outlive that temporary.
    const json::Value items = Member(list, {"items"});
    for (const json::Value& item : items.AsArray()) {
        names.push_back(Text(item, {"metadata", "name"}));
        uids.push_back(Text(item, {"metadata", "uid"}));
        // The form of a random (version 4) UUID: the third group starts with 4 and the fourth with
        // 8, 9, a or b.
        EXPECT_THAT(Text(item, {"metadata", "uid"}),
                    ::testing::MatchesRegex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"));
        // UTC in whole seconds, the form in which Kubernetes writes its times.
        EXPECT_THAT(Text(item, {"metadata", "creationTimestamp"}),
                    ::testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z"));
        EXPECT_EQ(Text(item, {"status", "phase"}), "Active");
    }
    // Compares the order as well as the names; the kubectl table test depends on the same order.
    EXPECT_EQ(names, (std::vector<std::string>{"default", "kube-system", "kube-public"}));
    EXPECT_NE(uids[0], uids[1]);
    // Two separate requests must give identical bytes, so uids and creation times can't be made up
    // anew for each answer.
    EXPECT_EQ(getAuthorized("/api/v1/namespaces").body, getAuthorized("/api/v1/namespaces").body)
        << "the same namespaces every time";

    json::Value version = parse(getAuthorized("/version").body);
    // Major and minor are strings in this answer, not numbers, and have to agree with gitVersion:
    // 1 and 29 for v1.29.4.
    EXPECT_EQ(Text(version, {"major"}), "1");
    EXPECT_EQ(Text(version, {"minor"}), "29");
    EXPECT_EQ(Text(version, {"gitVersion"}), "v1.29.4");
    EXPECT_EQ(Text(version, {"platform"}), "linux/amd64");
}

TEST_F(KubeAPISim, AnswersAnythingElseWithAStatus) {
    struct Case {
        const char* method;
        const char* path;
        int code;
        const char* reason;
    };
    // The last case names a path that exists, so the wrong method must give 405 and not the 404 of
    // an unknown path.
    const Case cases[] = {
        {"GET", "/api/v1/pods", 404, "NotFound"},
        {"GET", "/apis/apps/v1", 404, "NotFound"},
        {"GET", "/v1/clusters", 404, "NotFound"},
        {"GET", "/_sim/requests", 404, "NotFound"},  // the control endpoints are the main port's
        {"POST", "/api/v1/namespaces", 405, "MethodNotAllowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        // Calls kubeRequest itself because the fixture's helpers send GET requests.
        KubeAnswer answer = kubeRequest("127.0.0.1", sim_.KubeAPIPort(), caFile_, c.method, c.path, "Bearer " + token_);
        ASSERT_EQ(answer.status, c.code) << answer.error << answer.body;
        EXPECT_EQ(answer.contentType, "application/json");
        json::Value status = parse(answer.body);
        EXPECT_EQ(Text(status, {"kind"}), "Status");
        EXPECT_EQ(Text(status, {"status"}), "Failure");
        EXPECT_EQ(Text(status, {"reason"}), c.reason);
        // The code inside the body is a JSON number and repeats the HTTP status of the answer.
        EXPECT_EQ(Member(status, {"code"}).AsNumber(), c.code);
        // The wording is left open; it just has to be there for kubectl to show.
        EXPECT_FALSE(Text(status, {"message"}).empty());
    }
}

// Its requests join the main port's log, and its paths take faults like any.
TEST_F(KubeAPISim, SharesTheRequestLogAndTheFaults) {
    // SetUp has already made requests of its own, which would otherwise come first in the log and
    // shift the indexes below.
    sim_.ClearRequests();
    ASSERT_EQ(getAuthorized("/api/v1/namespaces?limit=500").status, 200);
    // The refused request has to be logged too, so the log can't depend on the token check.
    ASSERT_EQ(get("/api", "").status, 401);
    std::vector<testsupport::RecordedRequest> log = sim_.Requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].Method, "GET");
    EXPECT_EQ(log[0].Path, "/api/v1/namespaces");
    EXPECT_EQ(log[0].Query, "limit=500");
    EXPECT_EQ(log[0].Header("Authorization"), "Bearer " + token_) << "as the log keeps every request's headers";
    EXPECT_EQ(log[1].Path, "/api");
    EXPECT_FALSE(log[1].HasHeader("Authorization"));

    // "times":1 uses the fault up on the first request. The second one, to the same path, must
    // then get the normal answer again.
    sim_.SetFaults(R"({"path":"/api/v1/namespaces","status":503,"body":"down","times":1})");
    KubeAnswer faulted = getAuthorized("/api/v1/namespaces");
    EXPECT_EQ(faulted.status, 503);
    EXPECT_EQ(faulted.body, "down");
    EXPECT_EQ(getAuthorized("/api/v1/namespaces").status, 200);
}

// ------------------------------------------------------------------ kubectl

class KubeAPISimKubectl : public KubeAPISim {
protected:
    // The check comes first, so that without kubectl the test is skipped before any token or
    // download is asked for. `command -v` is built into the shell, hence /bin/sh.
    void SetUp() override {
        if (testsupport::Run("/bin/sh", {"-c", "command -v kubectl"}).Status != 0) GTEST_SKIP() << "no kubectl";
        KubeAPISim::SetUp();
    }

    // kubectl with a home and configuration of the test's own; a request
    // that hangs fails instead of holding the test up.
    testsupport::RunResult kubectl(const std::string& kubeconfigFile, const std::vector<std::string>& args) const {
        // Shorter than the 60 seconds given to the process, so a hanging request normally ends
        // with kubectl's own error message before the process is stopped.
        std::vector<std::string> line = {"--request-timeout=20s"};
        line.insert(line.end(), args.begin(), args.end());
        return testsupport::Run("kubectl", line,
                                {.Env = {{"HOME", (dir_.Path() / "home").string()}, {"KUBECONFIG", kubeconfigFile}},
                                 .Timeout = std::chrono::seconds(60),
                                 .WorkingDirectory = dir_.Path()});
    }

    // The files written here differ in their token alone. Server and CA are those of the fixture,
    // so a refusal comes from the token.
    std::string writeKubeconfig(const std::string& name, const std::string& bearerToken) const {
        const std::string path = (dir_.Path() / name).string();
        std::ofstream(path) << "apiVersion: v1\nkind: Config\n"
                               "clusters:\n- name: sim\n  cluster:\n    server: " << sim_.KubeAPIURL()
                            << "\n    certificate-authority: " << caFile_
                            << "\ncontexts:\n- name: sim\n  context: {cluster: sim, user: me}\n"
                               "current-context: sim\n"
                               "users:\n- name: me\n  user:\n    token: " << bearerToken << "\n";
        return path;
    }
};

TEST_F(KubeAPISimKubectl, ListsTheNamespacesWithAValidTokenOnly) {
    std::filesystem::create_directories(dir_.Path() / "home");
    // The configuration as downloaded: its CA file named relative to it.
    std::filesystem::create_directories(dir_.Path() / "downloaded");
    std::ofstream(dir_.Path() / "downloaded" / "kube-config-dal10-cluster-1.yml") << kubeconfig_;
    // This name must be the one that the kubeconfig gives for its CA. kubectl looks for a relative
    // path next to the kubeconfig file, not in the working directory.
    std::ofstream(dir_.Path() / "downloaded" / "ca-dal10-cluster-1.pem") << caPEM_;
    struct Case {
        const char* name;
        std::string kubeconfigFile;
        bool valid;
    };
    const Case cases[] = {
        {"downloaded", (dir_.Path() / "downloaded" / "kube-config-dal10-cluster-1.yml").string(), true},
        {"valid token", writeKubeconfig("valid.yml", sim_.IssueTokens().AccessToken), true},
        {"expired token", writeKubeconfig("expired.yml", sim_.IssueTokens(-10).AccessToken), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // --raw prints the server's body as it came, while the table also needs kubectl to find
        // the resource through discovery and to format the list. Either can break without the
        // other.
        testsupport::RunResult raw = kubectl(c.kubeconfigFile, {"get", "--raw", "/api/v1/namespaces"});
        testsupport::RunResult table = kubectl(c.kubeconfigFile, {"get", "namespaces"});
        ASSERT_FALSE(raw.TimedOut || table.TimedOut);
        if (c.valid) {
            EXPECT_EQ(raw.Status, 0) << raw.Err;
            EXPECT_EQ(Text(parse(raw.Out), {"kind"}), "NamespaceList");
            EXPECT_EQ(table.Status, 0) << table.Err;
            // Matches the entire output, so an extra row fails the test. The age depends on the
            // clock and can look like 5s or 3d4h.
            EXPECT_THAT(table.Out, ::testing::MatchesRegex("NAME +AGE\ndefault +[0-9a-z]+\nkube-system +[0-9a-z]+\n"
                                                           "kube-public +[0-9a-z]+\n"));
        } else {
            EXPECT_NE(raw.Status, 0);
            // Nothing may reach standard output, where a script would take it for a result.
            EXPECT_EQ(raw.Out, "");
            EXPECT_THAT(raw.Err, HasSubstr("You must be logged in to the server (Unauthorized)"));
            EXPECT_NE(table.Status, 0);
            EXPECT_EQ(table.Out, "");
            EXPECT_THAT(table.Err, HasSubstr("You must be logged in to the server"));
        }
    }
}

}  // namespace
