/*
 * Checks the choice of kubectl's home folder against simulated machines, without touching the real
 * environment or file system. Each case fills a Machine with variables and sets of folders, Probe
 * turns these into the callbacks the function asks, and the chosen folder is compared with the
 * expected one.
 */
#include "sdk/common/platform/kubectl_home.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// A Windows user's environment and folders, as kubectl would find them.
struct Machine {
    // The transparent comparator std::less<> lets find take the probe's string_view without
    // building a string first.
    std::map<std::string, std::string, std::less<>> environment;
    std::set<std::string> withKubeConfig;  // folders holding .kube\config
    std::set<std::string> folders;         // existing, writable
    std::set<std::string> readOnly;        // existing, read-only attribute

    // The callbacks capture this, so the Machine must outlive the probe and any copy of it.
    platform::KubectlHomeProbe Probe() const {
        return platform::KubectlHomeProbe{
            [this](std::string_view name) -> std::optional<std::string> {
                const auto found = environment.find(name);
                if (found == environment.end()) return std::nullopt;
                return found->second;
            },
            [this](const std::string& home) { return withKubeConfig.contains(home); },
            [this](const std::string& path) {
                // A folder listed in withKubeConfig also counts as existing and writable, so a
                // case need not list it twice.
                return folders.contains(path) || readOnly.contains(path) || withKubeConfig.contains(path);
            },
            [this](const std::string& path) { return folders.contains(path) || withKubeConfig.contains(path); },
        };
    }
};

TEST(ChooseWindowsKubectlHome, FollowsKubectlsOrder) {
    // The folders differ from one another, so the result shows which variable won.
    const std::map<std::string, std::string, std::less<>> all = {
        {"HOME", "H:\\home"}, {"HOMEDRIVE", "D:"}, {"HOMEPATH", "\\drivepath"}, {"USERPROFILE", "C:\\Users\\u"}};
    struct Case {
        const char* name;
        Machine machine;
        std::string want;
    };
    // Machine's braces follow its member order: environment, withKubeConfig, folders, readOnly;
    // members left out stay empty. In the case of a writable folder before a read-only one, HOME
    // is set but missing, USERPROFILE exists but is read-only and is merely remembered, and
    // D:\drivepath, the last candidate, is writable and wins. The cases with half a drive pair
    // list that half as a writable folder, so that using it alone would change the result.
    const Case cases[] = {
        {"HOME holds a configuration", {all, {"H:\\home", "D:\\drivepath", "C:\\Users\\u"}}, "H:\\home"},
        // The one the merge used to choose, HOMEDRIVE+HOMEPATH, when only
        // USERPROFILE holds one.
        {"only USERPROFILE holds a configuration", {all, {"C:\\Users\\u"}, {"H:\\home", "D:\\drivepath"}},
         "C:\\Users\\u"},
        {"HOMEDRIVE+HOMEPATH before USERPROFILE when both hold one",
         {all, {"D:\\drivepath", "C:\\Users\\u"}, {"H:\\home"}}, "D:\\drivepath"},
        {"none holds one: HOME when writable", {all, {}, {"H:\\home", "D:\\drivepath", "C:\\Users\\u"}}, "H:\\home"},
        {"none holds one: USERPROFILE before HOMEDRIVE+HOMEPATH", {all, {}, {"D:\\drivepath", "C:\\Users\\u"}},
         "C:\\Users\\u"},
        {"none holds one: a writable one before a read-only one", {all, {}, {"D:\\drivepath"}, {"C:\\Users\\u"}},
         "D:\\drivepath"},
        {"all read-only: the first that exists", {all, {}, {}, {"D:\\drivepath", "C:\\Users\\u"}}, "C:\\Users\\u"},
        {"none exists: the first that is set", {all, {}, {}, {}}, "H:\\home"},
        {"HOME empty counts as unset",
         {{{"HOME", ""}, {"HOMEDRIVE", "D:"}, {"HOMEPATH", "\\drivepath"}, {"USERPROFILE", "C:\\Users\\u"}}},
         "C:\\Users\\u"},
        {"HOMEDRIVE without HOMEPATH is no home",
         {{{"HOMEDRIVE", "D:"}, {"USERPROFILE", "C:\\Users\\u"}}, {}, {"D:"}}, "C:\\Users\\u"},
        {"HOMEPATH without HOMEDRIVE is no home", {{{"HOMEPATH", "\\drivepath"}}, {}, {"\\drivepath"}}, ""},
        {"nothing set", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::ChooseWindowsKubectlHome(c.machine.Probe()), c.want);
    }
}

}  // namespace
