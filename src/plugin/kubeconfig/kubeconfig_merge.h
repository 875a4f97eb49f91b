#pragma once

// Merging a downloaded cluster configuration into a kubeconfig file, the
// way kubectl's own "config set-..." commands leave it: others' entries and
// unknown keys kept. The entries a merge writes carry a mark with the
// cluster's ID, so that a later merge of the same cluster replaces them and
// nothing else: the user's own entries are never replaced silently.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sdk/common/error.h"

namespace kubeconfig {

struct KubeConfigText {
    std::string text;
    std::string path;  // named in errors; relative file names of the downloaded one are resolved against its folder
};

// A user entry that has kubectl run a command for its credentials (a
// client-go exec credential plug-in), in place of a token that expires.
struct ExecCredentialCommand {
    std::string command;
    std::vector<std::string> args;
    std::string installHint;  // what kubectl shows when the command is missing
};

// The contents of a file the downloaded configuration names (its CA).
using ReadDownloadedFile = std::function<Result<std::string>(const std::string& path)>;

struct MergeOptions {
    std::string clusterID;           // the service's ID of the cluster, written into the mark
    bool overwriteExisting = false;  // replace entries of the same name that are not this cluster's
    std::optional<ExecCredentialCommand> exec;  // user entries written as this command instead of as downloaded
    std::string contextName;    // the merged context's name (and its cluster's); empty: the download's
    bool switchContext = true;  // make the merged context the current one
    ReadDownloadedFile readFile;  // empty: read from disk
};

struct MergedKubeConfig {
    std::string text;
    std::string context;  // the merged context's name
};

// What removing a cluster's entries left of a kubeconfig file.
struct PrunedKubeConfig {
    std::string text;
    std::size_t removed = 0;           // entries removed; none leaves the text as it was
    std::string clearedCurrentContext;  // the current context, when it was one of them
};

// The target's text (empty for a file that does not exist yet) with the
// downloaded file's clusters, users and contexts merged in and its context
// made the current one (unless !switchContext). Clusters and contexts keep
// their names, or the merged context and the cluster it uses take
// contextName; a user entry is named "<context>/<user>", since the service
// names every cluster's user after the login alone. Each written entry has
// its relative file names made absolute and carries the mark; its CA is
// written as certificate-authority-data, so that the entry works without
// the downloaded folder; a context that replaces one of the same cluster
// keeps the namespace the user chose.
//
// Fails, naming the file, for a CA file the download names but does not hold.
// Fails, naming the file, for a file that kubectl could not read or that is
// not a kubeconfig mapping; for a download kubectl would refuse (an entry of
// a wrong type, two entries of one name) or whose context names a cluster or
// user it does not hold; and for an entry of the same name that another
// merge or the user wrote (unless OverwriteExisting), in the target or in
// `alsoRead`, the other files kubectl reads with it (the rest of KUBECONFIG),
// where kubectl would take the merged entry in place of that one.
Result<MergedKubeConfig> MergeKubeConfig(const KubeConfigText& target, const KubeConfigText& downloaded,
                                         const MergeOptions& options, std::span<const KubeConfigText> alsoRead = {});

// The file without the entries whose mark holds the cluster's ID; the
// current context cleared (as kubectl's delete-context leaves it) when it
// was one of them. Everything else is kept as it was. Fails like
// MergeKubeConfig for a file kubectl could not read.
Result<PrunedKubeConfig> RemoveClusterEntries(const KubeConfigText& file, const std::string& clusterID);

// The file with every user entry's section replaced by the exec command,
// everything else as it was. Fails like MergeKubeConfig for a file kubectl
// could not read.
Result<std::string> WithExecCredentials(const KubeConfigText& file, const ExecCredentialCommand& exec);

}  // namespace kubeconfig
