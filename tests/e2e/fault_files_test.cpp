// Damaged settings files end to end: the host's two files and the plug-in's
// own, each empty, cut short, not JSON, a directory, unreadable, or in a
// directory that cannot be written, and a home that does not exist. Each
// ends with a clear message and a defined status, never a crash, and never
// replaces a valid file with less than it held.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "plugin_home.h"
#include "support/e2e.h"

namespace {

namespace fs = std::filesystem;
using e2e::PluginHome;
using testsupport::HalvoSim;
using testsupport::RunResult;

// Permission bits mean nothing to root, so as root the plug-in runs as
// "nobody" over a home handed to that user.
constexpr uid_t Nobody = 65534;
// False for root when setpriv is missing. The plug-in then runs as root, and the test leaves out
// the mode 000 case, which root would not notice.
bool runAsNobody() { return ::geteuid() == 0 && fs::exists("/usr/bin/setpriv"); }

// Must follow the damage, so that files created by it change owner too. The recursive iterator
// does not visit the home directory itself, hence the separate chown. lchown changes a symbolic
// link rather than its target.
void handOver(const fs::path& home) {
    if (!runAsNobody()) return;
    ::chown(home.c_str(), Nobody, Nobody);
    for (const auto& entry : fs::recursive_directory_iterator(home)) ::lchown(entry.path().c_str(), Nobody, Nobody);
}

RunResult run(const HalvoSim& sim, const fs::path& home, const std::vector<std::string>& args) {
    testsupport::RunOptions options;
    options.Env = {{"NUBIRA_HOME", home.string()},
                   {"NUBIRA_COLOR", "false"},
                   {"NUBIRA_PLUGIN_NAMESPACE", "pel"},
                   {"PELORIN_PLUGIN_REPO_URL", sim.URL() + "/nb/list/pelorin-service"}};
    options.Timeout = std::chrono::seconds(60);
    if (!runAsNobody()) return testsupport::Run(PELORIN_BINARY, args, options);
    // The ids must equal Nobody, the owner set by handOver. Clearing the groups drops root's
    // supplementary groups, which could still grant access. setpriv then becomes the plug-in by
    // exec, so the status returned is the plug-in's own.
    std::vector<std::string> all = {"--reuid=65534", "--regid=65534", "--clear-groups", PELORIN_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    return testsupport::Run("/usr/bin/setpriv", all, options);
}

// The first three leave a readable file with bad content; Directory replaces the file, and the
// last two change only permissions. The checks after the runs depend on this division.
enum class Fault { Empty, Truncated, NotJSON, Directory, Unreadable, ReadOnlyDirectory };
enum class Which { Host, CloudFoundry, Plugin };

fs::path fileOf(const PluginHome& home, Which which) {
    switch (which) {
        case Which::Host: return home.Nubira() / "config.json";
        case Which::CloudFoundry: return home.Nubira() / ".cf" / "config.json";
        case Which::Plugin: return home.SettingsFile();
    }
    // Reached by no enumerator; it gives the function a result on every path.
    return {};
}

const char* name(Which which) {
    return which == Which::Host ? "host" : which == Which::CloudFoundry ? "cloud foundry" : "plug-in";
}

void damage(const fs::path& file, Fault fault) {
    // Read before anything is changed, since the truncated case is cut from the valid text.
    const std::string valid = e2e::ReadFile(file);
    switch (fault) {
        case Fault::Empty: e2e::WriteFile(file, ""); break;
        // Half of the text: a file of 201 bytes keeps its first 100, so the closing brace of the
        // JSON object is lost.
        case Fault::Truncated: e2e::WriteFile(file, valid.substr(0, valid.size() / 2)); break;
        case Fault::NotJSON: e2e::WriteFile(file, "<html>not settings</html>"); break;
        case Fault::Directory:
            // create_directory does not replace a file, so the file has to go first.
            fs::remove(file);
            fs::create_directory(file);
            break;
        case Fault::Unreadable: ::chmod(file.c_str(), 0); break;
        case Fault::ReadOnlyDirectory: break;  // after the hand-over, below
    }
}

// Shells report death by a signal as 128 plus its number, such as 139 for signal 11. The texts are
// searched as well because the undefined behaviour sanitizer by default prints "runtime error" and
// lets the program go on, possibly to status 0.
bool crashed(const RunResult& r) {
    return r.Status < 0 || r.Status >= 128 || r.Err.find("Sanitizer") != std::string::npos ||
           r.Err.find("runtime error") != std::string::npos;
}

// The files' sizes, so that a run can be checked for shrinking one.
std::vector<std::pair<fs::path, std::uintmax_t>> validFiles(const PluginHome& home) {
    std::vector<std::pair<fs::path, std::uintmax_t>> sizes;
    for (Which w : {Which::Host, Which::CloudFoundry, Which::Plugin}) {
        std::error_code error;
        const fs::path file = fileOf(home, w);
        // Directories and missing files are left out; the error_code overloads report them without
        // throwing. As the test calls this after the damage, a damaged regular file is listed with
        // its damaged size.
        if (fs::is_regular_file(file, error)) sizes.emplace_back(file, fs::file_size(file, error));
    }
    return sizes;
}

TEST(FileFaults, DamagedSettingsEndClearlyAndKeepValidFiles) {
    HalvoSim sim({"--clusters", "1"});
    // Kept in the same order as faultNames below, since both are read with one index.
    const Fault faults[] = {Fault::Empty,     Fault::Truncated,  Fault::NotJSON,
                            Fault::Directory, Fault::Unreadable, Fault::ReadOnlyDirectory};
    const char* faultNames[] = {"empty", "truncated", "not JSON", "a directory", "mode 000", "read-only directory"};
    for (Which which : {Which::Host, Which::CloudFoundry, Which::Plugin}) {
        for (std::size_t f = 0; f < std::size(faults); ++f) {
            const Fault fault = faults[f];
            if (fault == Fault::Unreadable && ::geteuid() == 0 && !runAsNobody()) continue;
            SCOPED_TRACE(std::string(name(which)) + " settings file " + faultNames[f]);
            // A new home for each of the 18 combinations, so that damage does not carry over.
            PluginHome home(sim);
            const fs::path file = fileOf(home, which);
            const std::string before = e2e::ReadFile(file);
            damage(file, fault);
            // Taken before the plug-in runs, to show later whether it rewrote the file. A
            // directory has no content to compare and gives an empty string.
            const std::string damaged = fs::is_regular_file(file) ? e2e::ReadFile(file) : "";
            std::vector<std::pair<fs::path, std::uintmax_t>> sizes = validFiles(home);
            handOver(home.Path());
            // Mode 0500 lets the owner list and enter the directory but not create, rename or
            // remove entries in it. An existing file can still be opened for writing, as that
            // depends on the file's own mode.
            if (fault == Fault::ReadOnlyDirectory) ::chmod(file.parent_path().c_str(), 0500);

            // Both commands run in the same home, so the second also meets whatever the first left
            // behind.
            for (const std::vector<std::string>& args :
                 {std::vector<std::string>{"clusters"}, std::vector<std::string>{"api", sim.URL()}}) {
                RunResult r = run(sim, home.Path(), args);
                SCOPED_TRACE(args.front() + ": status " + std::to_string(r.Status) + "\n" + r.Out + r.Err);
                EXPECT_FALSE(crashed(r));
                EXPECT_TRUE(r.Status == 0 || r.Status == 1);
                if (r.Status != 0) {
                    // Newlines alone do not count as a message, and it must be on standard output.
                    EXPECT_NE(r.Out.find_first_not_of('\n'), std::string::npos) << "a message is shown";
                }
            }
            ::chmod(file.parent_path().c_str(), 0700);
            ::chmod(file.c_str(), 0600);
            // The Cloud Foundry file is repaired by rewriting it; the host's and
            // the plug-in's damaged files are left for the user to look at.
            const bool content = fault == Fault::Empty || fault == Fault::Truncated || fault == Fault::NotJSON;
            if (content && which != Which::CloudFoundry) {
                EXPECT_EQ(e2e::ReadFile(file), damaged);
            }
            for (const auto& [path, size] : sizes) {
                // The damaged file is skipped because a repair may change its size. With the
                // read-only directory no content was damaged, so that file is checked too.
                if (fault == Fault::ReadOnlyDirectory || path != file) {
                    std::error_code error;
                    // The old size is a lower limit, so a run may add to a file but not shrink it.
                    EXPECT_GE(fs::file_size(path, error), size) << path << " lost content";
                }
            }
            if (fault == Fault::ReadOnlyDirectory) {
                EXPECT_GE(e2e::ReadFile(file).size(), before.size());
            }
        }
    }
}

TEST(FileFaults, HomeThatDoesNotExist) {
    HalvoSim sim;
    testsupport::TempDir parent;
    // Two levels are missing, so creating just the last directory would not be enough.
    const fs::path home = parent.Path() / "missing" / "home";
    for (const std::vector<std::string>& args : {std::vector<std::string>{"clusters"}, std::vector<std::string>{"api"}}) {
        RunResult r = run(sim, home, args);
        SCOPED_TRACE(args.front() + ": status " + std::to_string(r.Status) + "\n" + r.Out + r.Err);
        // Success is allowed as well; only a failing run has to name the configuration as the
        // cause.
        if (r.Status != 0) {
            EXPECT_NE(r.Out.find("Configuration error: "), std::string::npos);
        }
        EXPECT_FALSE(crashed(r));
        EXPECT_TRUE(r.Status == 0 || r.Status == 1);
    }
}

}  // namespace
