/*
 * Picks the folder in two passes over the same three candidates, asking the probe for every fact
 * about the machine, so the choice itself touches neither environment nor disk. The first pass
 * looks for a configuration; the second, in another order, settles for a usable folder.
 */
#include "sdk/common/platform/kubectl_home.h"

namespace platform {

std::string ChooseWindowsKubectlHome(const KubectlHomeProbe& probe) {
    // Unset and empty variables both become "", which the two loops skip.
    const auto set = [&](std::string_view name) { return probe.environment(name).value_or(""); };
    const std::string home = set("HOME");
    const std::string drive = set("HOMEDRIVE");
    const std::string path = set("HOMEPATH");
    // With only HOMEDRIVE=D: set this stays empty, so a bare "D:" is never a candidate.
    const std::string homeDrivePath = drive.empty() || path.empty() ? "" : drive + path;
    const std::string userProfile = set("USERPROFILE");

    for (const std::string* candidate : {&home, &homeDrivePath, &userProfile}) {
        if (!candidate->empty() && probe.holdsKubeConfig(*candidate)) return *candidate;
    }
    // Without a configuration anywhere, USERPROFILE comes before
    // HOMEDRIVE+HOMEPATH, where other tools that write credentials look.
    std::string firstSet;
    std::string firstExisting;
    for (const std::string* candidate : {&home, &userProfile, &homeDrivePath}) {
        if (candidate->empty()) continue;
        // Recorded before the existence check, so that a set but missing folder can still be the
        // last resort.
        if (firstSet.empty()) firstSet = *candidate;
        if (!probe.exists(*candidate)) continue;
        if (firstExisting.empty()) firstExisting = *candidate;
        if (probe.writableFolder(*candidate)) return *candidate;
    }
    return firstExisting.empty() ? firstSet : firstExisting;
}

}  // namespace platform
