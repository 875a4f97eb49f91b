// The output formats of -o/--output as a script meets them: what reaches
// standard output and standard error of the process, and YAML that a YAML
// reader takes back as the same data as the JSON.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "plugin_home.h"
#include "support/e2e.h"

namespace {

using e2e::PluginHome;
using testsupport::HalvoSim;
using testsupport::RunResult;
using Lines = std::vector<std::string>;

// PyYAML, as a script on the user's side would use it; install-deps
// installs it (python3-yaml).
bool haveYAMLReader() { return testsupport::Run("/usr/bin/env", {"python3", "-c", "import yaml"}).Status == 0; }

// Whether PyYAML reads the YAML file as the same data as Python's JSON
// reader reads the JSON file; the difference on standard error otherwise.
RunResult sameData(const std::string& yamlFile, const std::string& jsonFile) {
    return testsupport::Run("/usr/bin/env", {"python3", "-c",
                                             "import json, sys, yaml\n"
                                             "y = yaml.safe_load(open(sys.argv[1], encoding='utf-8'))\n"
                                             "j = json.load(open(sys.argv[2], encoding='utf-8'))\n"
                                             "if y != j: sys.exit(repr(y) + '\\n!=\\n' + repr(j))\n",
                                             yamlFile, jsonFile});
}

void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(OutputFormats, YAMLReadsBackAsTheJSONDocument) {
    if (!haveYAMLReader()) GTEST_SKIP() << "PyYAML is not installed (Debian package python3-yaml)";
    HalvoSim sim({"--clusters", "1", "--workers", "2"});
    PluginHome home(sim);
    // Names that YAML would read as a boolean, a number, null (twice) and a
    // key with its value, if they were not quoted.
    for (const char* name : {"yes", "0123", "null", "~", "name:colon", "a: b", "1e5", "2026-01-02"}) {
        ASSERT_EQ(home.Run({"cluster-create", "--name", name}).Status, 0) << name;
    }
    const RunResult workers = home.Run({"workers", "cluster-1", "-o", "name"});
    ASSERT_EQ(workers.Status, 0) << workers.Err;
    const std::string worker = workers.Out.substr(0, workers.Out.find('\n'));
    const Lines commandLines[] = {
        {"clusters"},    {"cluster-get", "0123"},       {"workers", "cluster-1"}, {"worker-get", worker},
        {"datacenters"}, {"machine-types", "fra02"}, {"vlans", "dal10"},       {"subnets"},
    };
    testsupport::TempDir files("output-formats");
    for (const Lines& commandLine : commandLines) {
        SCOPED_TRACE(commandLine.front());
        Lines asYAML = commandLine;
        asYAML.insert(asYAML.end(), {"-o", "yaml"});
        Lines asJSON = commandLine;
        asJSON.insert(asJSON.end(), {"--output", "json"});
        const RunResult yaml = home.Run(asYAML);
        const RunResult json = home.Run(asJSON);
        ASSERT_EQ(yaml.Status, 0) << yaml.Err;
        ASSERT_EQ(json.Status, 0) << json.Err;
        EXPECT_EQ(yaml.Err, "");
        writeFile(files.String() + "/out.yaml", yaml.Out);
        writeFile(files.String() + "/out.json", json.Out);
        const RunResult compared = sameData(files.String() + "/out.yaml", files.String() + "/out.json");
        EXPECT_EQ(compared.Status, 0) << compared.Err << "\n" << yaml.Out;
    }
}

// Standard output holds the records alone; the messages, OK and the update
// notice go to standard error.
TEST(OutputFormats, NameAndWideKeepMessagesOffStandardOutput) {
    HalvoSim sim({"--clusters", "3", "--plugin-versions", "0.1.999"});
    PluginHome home(sim);
    const RunResult names = home.Run({"clusters", "-o", "name"}, "", {{"NUBIRA_COLOR", "true"}});
    EXPECT_EQ(names.Status, 0);
    EXPECT_EQ(names.Out, "cluster-1\ncluster-2\ncluster-3\n");
    EXPECT_NE(names.Err.find("Listing clusters...\n"), std::string::npos) << names.Err;
    EXPECT_NE(names.Err.find("0.1.999"), std::string::npos) << names.Err;

    const RunResult wide = home.Run({"clusters", "-o", "wide", "--no-headers"});
    EXPECT_EQ(wide.Status, 0);
    EXPECT_TRUE(wide.Out.starts_with("cluster-1   ")) << wide.Out;
    EXPECT_EQ(std::count(wide.Out.begin(), wide.Out.end(), '\n'), 3);
    EXPECT_NE(wide.Out.find("   dal10   "), std::string::npos) << wide.Out;
    EXPECT_NE(wide.Err.find("OK\n"), std::string::npos) << wide.Err;
}

TEST(OutputFormats, AnUnknownFormatIsAUsageErrorOnStandardError) {
    HalvoSim sim({"--clusters", "1"});
    PluginHome home(sim);
    const std::size_t before = sim.Requests().size();
    const RunResult run = home.Run({"clusters", "-o", "xml"}, "", {{"PELORIN_UPDATE_CHECK", "off"}});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "");
    EXPECT_TRUE(run.Err.starts_with("FAILED\nIncorrect Usage: Unknown output format \"xml\": use table, wide, json, "
                                    "yaml or name\n\nNAME:\n    clusters - "))
        << run.Err;
    EXPECT_EQ(sim.Requests().size(), before);
}

}  // namespace
