// cluster-config where users actually meet trouble: several downloads at
// once into the same clusters folder, leftovers of earlier runs, a run
// interrupted while the service stalls, and a login whose token has expired.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <thread>

#include "plugin_home.h"
#include "sdk/common/json/reader.h"
#include "support/e2e.h"
#include "support/raw_server.h"
#include "support/test_server.h"
#include "support/zip_builder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RunResult;
using ::testing::HasSubstr;
using ::testing::StartsWith;

class ClusterConfig : public ::testing::Test {
protected:
    testsupport::HalvoSim sim_;
    e2e::PluginHome home_{sim_};

    fs::path clusters() const { return home_.Nubira() / "plugins/pelorin-service/clusters"; }

    void createCluster(const std::string& name) const {
        testsupport::HttpAnswer created = sim_.Authorized(
            "POST", "/v1/clusters",
            R"({"name": ")" + name + R"(", "machineType": "free", "workerNum": 1, "billing": "hourly"})");
        ASSERT_EQ(created.Status, 201) << created.Body;
    }

    // A successful run for the cluster: its export line names a file in the
    // cluster's own folder that holds the cluster's own configuration.
    void expectOwnConfiguration(const RunResult& run, const std::string& cluster) const {
        ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
        const std::string exportLine = "\nexport KUBECONFIG=";
        const std::size_t at = run.Out.rfind(exportLine);
        ASSERT_NE(at, std::string::npos) << run.Out;
        std::string path = run.Out.substr(at + exportLine.size());
        ASSERT_TRUE(path.ends_with("\n")) << run.Out;
        path.pop_back();
        EXPECT_EQ(fs::path(path).parent_path(), clusters() / cluster) << path;
        EXPECT_THAT(e2e::ReadFile(path), HasSubstr("\ncurrent-context: " + cluster + "\n")) << path;
    }

    // Starts cluster-config c1 while its download hangs, and returns once the
    // download has been asked for (pid then holds the process id, or 0).
    std::future<RunResult> startWithAStalledDownload(std::atomic<int>& pid) {
        sim_.ClearRequests();
        sim_.SetFaults(R"({"method": "GET", "path": "/v1/clusters/c1/config", "action": "hang"})");
        std::future<RunResult> running = std::async(std::launch::async, [this, &pid] {
            return home_.Run({"cluster-config", "c1"}, "", {}, [&pid](int started) { pid = started; });
        });
        const auto downloading = [this] {
            const auto requests = sim_.Requests();
            return std::any_of(requests.begin(), requests.end(),
                               [](const auto& request) { return request.Path == "/v1/clusters/c1/config"; });
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!downloading() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return running;
    }

    std::vector<std::string> clusterFolder() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(clusters())) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(ClusterConfig, ParallelRunsEachInstallTheirOwnCluster) {
    const std::vector<std::string> names = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot"};
    for (const std::string& name : names) createCluster(name);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<std::future<RunResult>> runs;
        for (const std::string& name : names) {
            runs.push_back(std::async(std::launch::async, [&, name] { return home_.Run({"cluster-config", name}); }));
        }
        for (std::size_t i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(names[i]);
            expectOwnConfiguration(runs[i].get(), names[i]);
        }
        ASSERT_FALSE(HasFailure());
    }
    EXPECT_EQ(clusterFolder(), names) << "no archive or unpacked folder is left";
}

// Leftovers of an earlier run that was killed, and a cluster whose name is
// the archive's folder name, never take the place of the cluster's download.
TEST_F(ClusterConfig, OnlyItsOwnDownloadIsInstalled) {
    createCluster("c1");
    createCluster("kubeConfig");
    e2e::WriteFile(clusters() / "kubeConfig-0" / "stale.yml", "stale");
    e2e::WriteFile(clusters() / "kubeConfig-0.zip", "");

    for (const char* cluster : {"c1", "kubeConfig", "kubeConfig", "c1"}) {
        SCOPED_TRACE(cluster);
        expectOwnConfiguration(home_.Run({"cluster-config", cluster}), cluster);
    }
    EXPECT_EQ(clusterFolder(), (std::vector<std::string>{"c1", "kubeConfig", "kubeConfig-0", "kubeConfig-0.zip"}));
    EXPECT_EQ(e2e::ReadFile(clusters() / "kubeConfig-0" / "stale.yml"), "stale");
}

TEST_F(ClusterConfig, AnInterruptedDownloadLeavesNothingBehind) {
    createCluster("c1");
    e2e::WriteFile(clusters() / "c1" / "in-use.yml", "the configuration in use");
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        std::atomic<int> pid{0};
        std::future<RunResult> running = startWithAStalledDownload(pid);
        ASSERT_NE(pid.load(), 0);
        ASSERT_EQ(::kill(pid.load(), signal), 0);
        const RunResult run = running.get();
        sim_.ClearFaults();

        EXPECT_FALSE(run.TimedOut);
        EXPECT_EQ(run.Status, 2) << run.Out << run.Err;
        EXPECT_EQ(clusterFolder(), std::vector<std::string>{"c1"}) << "no archive, no unpacked folder";
        EXPECT_EQ(e2e::ReadFile(clusters() / "c1" / "in-use.yml"), "the configuration in use");
    }
}

// An archive of a few hundred KB that unpacks to far more than any
// configuration, or a download that never ends, fails with its message
// and leaves nothing in the clusters folder: no archive, no partial file.
TEST_F(ClusterConfig, OversizedArchivesFailAndLeaveNothing) {
    constexpr std::size_t megabyte = 1 << 20;
    std::vector<testsupport::ZipEntry> manyFiles = {{"kubeConfig-c1/", ""}};
    for (int i = 0; i < 5; ++i) {
        manyFiles.push_back({"kubeConfig-c1/part-" + std::to_string(i) + ".yml", std::string(15 * megabyte, '\0')});
    }
    struct Case {
        const char* name;
        std::string archive;
        std::string message;
    };
    const Case cases[] = {
        {"one file of 100 MB",
         testsupport::ZipBytes({{"kubeConfig-c1/", ""}, {"kubeConfig-c1/kube-config.yml", std::string(100 * megabyte, '\0')}}),
         "Archive entry \"kubeConfig-c1/kube-config.yml\" unpacks to more than 16 MB, the limit for one file of a "
         "cluster configuration"},
        {"five files of 15 MB", testsupport::ZipBytes(manyFiles),
         "The archive unpacks to more than 64 MB, the limit for a cluster configuration"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.archive.size(), megabyte);
        testsupport::TestServer service;
        service.Route("GET", "/v1/clusters/c1/config", testsupport::Reply{200, c.archive, "application/zip"});
        home_.WriteSettings(R"({"api-endpoint":")" + service.URL() + R"("})");
        const RunResult run = home_.Run({"cluster-config", "c1"});
        EXPECT_EQ(run.Status, 1) << run.Out;
        EXPECT_EQ(run.Out, "Downloading cluster config for c1\nFAILED\n" + c.message + "\n\n\n");
        EXPECT_EQ(clusterFolder(), std::vector<std::string>{});
    }

    constexpr std::uint64_t sendUpTo = 256 * megabyte;
    testsupport::RawServer endless("HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nConnection: close\r\n\r\nPK",
                                   std::string(64 * 1024, 'Z'), sendUpTo);
    home_.WriteSettings(R"({"api-endpoint":")" + endless.URL() + R"("})");
    const RunResult run = home_.Run({"cluster-config", "c1"});
    EXPECT_EQ(run.Status, 1) << run.Out;
    EXPECT_EQ(run.Out,
              "Downloading cluster config for c1\nFAILED\n"
              "The configuration archive is larger than 64 MB, the limit for a cluster configuration\n\n\n");
    EXPECT_EQ(clusterFolder(), std::vector<std::string>{});
    EXPECT_LT(endless.RepeatedBytesSent(), sendUpTo / 2) << "the download ended at the limit";
}

// A configuration is a folder with a handful of files: an archive of
// thousands of entries, or of folders nested far deeper than that, is
// refused before anything is unpacked, and nothing is left behind.
TEST_F(ClusterConfig, ArchivesOfTooManyOrTooDeepEntriesAreRefusedAndLeaveNothing) {
    createCluster("c1");
    std::string many = R"([{"name": "kubeConfig-1/"}, {"name": "kubeConfig-1/kube.yml", "content": "apiVersion: v1\n"})";
    for (int i = 0; i < 1000; ++i) many += R"(, {"name": "kubeConfig-1/)" + std::to_string(i) + R"(/"})";
    many += "]";
    std::string deepFolder = "kubeConfig-1/";
    for (int level = 0; level < 30; ++level) deepFolder += "level" + std::to_string(level) + "/";
    const std::string deep = R"([{"name": "kubeConfig-1/"}, {"name": "kubeConfig-1/kube.yml", "content": "x"}, {"name": ")" +
                             deepFolder + R"("}])";
    struct Case {
        const char* name;
        std::string archive;
        std::string message;
    };
    const Case cases[] = {
        {"1002 entries", many, "The archive holds 1002 entries, more than 1000, the limit for a cluster configuration"},
        {"a folder 31 levels deep", deep,
         "Archive entry \"" + deepFolder + "\" lies 31 levels deep, more than 16, the limit for a cluster configuration"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim_.SetFaults(R"({"method": "GET", "path": "/v1/clusters/c1/config", "times": 1, "archive": )" + c.archive + "}");
        const RunResult run = home_.Run({"cluster-config", "c1"});
        EXPECT_EQ(run.Status, 1) << run.Out << run.Err;
        EXPECT_EQ(run.Out, "Downloading cluster config for c1\nFAILED\n" + c.message + "\n\n\n");
        EXPECT_EQ(clusterFolder(), std::vector<std::string>{});
    }
}

// An interrupt while the run's own folder holds a deep tree with many
// entries (what an archive unpacks to, or an old configuration moved aside)
// removes all of it and ends the process with status 2 at once, whatever
// the depth. The tree is planted while the download stalls.
TEST_F(ClusterConfig, AnInterruptRemovesADeepWorkFolderAtOnce) {
    createCluster("c1");
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        std::atomic<int> pid{0};
        std::future<RunResult> running = startWithAStalledDownload(pid);
        ASSERT_NE(pid.load(), 0);
        fs::path work;
        for (const auto& entry : fs::directory_iterator(clusters())) {
            if (entry.path().filename().string().starts_with(".kubeConfig-")) work = entry.path();
        }
        ASSERT_FALSE(work.empty()) << "the run's folder";
        fs::path deep = work / "unpacked" / "kubeConfig-1";
        for (int level = 0; level < 100; ++level) {
            deep /= "level" + std::to_string(level);
            for (int i = 0; i < 20; ++i) e2e::WriteFile(deep / ("file-" + std::to_string(i) + ".yml"), "x");
        }
        ASSERT_EQ(::kill(pid.load(), signal), 0);
        const RunResult run = running.get();
        sim_.ClearFaults();

        EXPECT_FALSE(run.TimedOut);
        EXPECT_EQ(run.Status, 2) << run.Out << run.Err;
        EXPECT_EQ(clusterFolder(), std::vector<std::string>{}) << "the run's folder is gone";
    }
}

TEST_F(ClusterConfig, RenewsAnExpiredIAMTokenAndStoresIt) {
    createCluster("c1");
    const testsupport::SimTokens fresh = sim_.IssueTokens(), expired = sim_.IssueTokens(-60);
    e2e::WriteFile(home_.Nubira() / "config.json",
                   R"({"Region":"us-south","IAMToken":"Bearer )" + expired.AccessToken + R"(","IAMRefreshToken":")" +
                       fresh.RefreshToken + R"(","Account":{"GUID":"","Name":""}})");
    sim_.ClearRequests();

    const RunResult run = home_.Run({"cluster-config", "c1"}, "", {{"NUBIRA_TRACE", "true"}});
    expectOwnConfiguration(run, "c1");
    EXPECT_THAT(run.Err, HasSubstr("The IAM token is expired, attempting to refresh\n"));
    EXPECT_THAT(run.Err, HasSubstr("Sleeping for a moment to allow token issue time to become valid\n"));

    auto stored = json::Parse(e2e::ReadFile(home_.Nubira() / "config.json"));
    ASSERT_TRUE(stored && stored->IsObject());
    const std::string token = stored->AsObject().at("IAMToken").AsString();
    EXPECT_THAT(token, StartsWith("Bearer "));
    EXPECT_NE(token, "Bearer " + expired.AccessToken);

    std::vector<std::string> order;
    for (const auto& request : sim_.Requests()) {
        if (request.Path == "/oidc/token" || request.Path.starts_with("/v1/")) {
            order.push_back(request.Method + " " + request.Path);
        }
        if (request.Path == "/v1/clusters/c1/config") {
            EXPECT_EQ(request.Header("Authorization"), token);
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"POST /oidc/token", "GET /v1/clusters/c1/config"}));
}

// The printed path goes into KUBECONFIG, which kubectl splits at ':': a
// name holding one is written another way in the folder's and the file's
// names, so that the value is one path; other names keep their own.
TEST_F(ClusterConfig, PrintsOnePathWhateverTheClustersName) {
    struct Case {
        const char* cluster;
        const char* yaml;  // the configuration's name in the archive; "" for the service's own
        const char* folder;
        const char* file;
    };
    const Case cases[] = {
        {"a:b", "", "a_3Ab", "kube-config-dal10-a-b.yml"},
        {"c:d", "kube-config-dal10-c:d.yml", "c_3Ad", "kube-config-dal10-c_3Ad.yml"},
        {"e;f%PATH%", "", "e;f%PATH%", "kube-config-dal10-e-f-PATH-.yml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cluster);
        createCluster(c.cluster);
        if (*c.yaml != '\0') {
            sim_.SetFaults(R"({"method": "GET", "path": "/v1/clusters/)" + std::string(c.cluster) +
                          R"(/config", "times": 1, "archive": [{"name": "kubeConfig-1/"}, {"name": "kubeConfig-1/)" +
                          c.yaml + R"(", "content": "apiVersion: v1\ncurrent-context: crafted\n"}]})");
        }
        const RunResult run = home_.Run({"cluster-config", c.cluster});
        ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
        const std::size_t lastLine = run.Out.rfind('\n', run.Out.size() - 2);
        ASSERT_NE(lastLine, std::string::npos) << run.Out;
        // The value as a shell sets it from the pasted line, then as
        // kubectl splits it.
        testsupport::RunOptions shell;
        shell.Env = {{"LINE", run.Out.substr(lastLine + 1)}};
        const RunResult value = testsupport::Run("/bin/sh", {"-c", R"(eval "$LINE" && printf %s "$KUBECONFIG")"}, shell);
        ASSERT_EQ(value.Status, 0) << value.Err;
        EXPECT_EQ(value.Out.find(':'), std::string::npos) << value.Out;
        EXPECT_EQ(value.Out, (clusters() / c.folder / c.file).string());
        EXPECT_TRUE(fs::is_regular_file(value.Out)) << value.Out;
        if (*c.yaml != '\0') {
            EXPECT_EQ(e2e::ReadFile(value.Out), "apiVersion: v1\ncurrent-context: crafted\n");
        }
    }
    EXPECT_EQ(clusterFolder(), (std::vector<std::string>{"a_3Ab", "c_3Ad", "e;f%PATH%"}));
}

}  // namespace
