/*
 * Lists, shows, creates, deletes and waits for clusters, adds subnets to them, and writes a
 * cluster's configuration into the user's kubeconfig. Each handler opens a session through
 * ConfiguredSession, reads its arguments and flags from the context, calls the endpoint, and hands
 * any failure to FailWithError, which is relied on not to return. Downloading and creating share
 * one merge path, readMergeChoices and then mergeClusterConfig, which marks the entries with the
 * cluster's ID; removal looks up the same ID before deleting, so that forgetCluster can find them.
 * The command table at the end ties the handlers to their names, flags and argument rules.
 */
#include <charconv>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "halvo-api/cluster.h"
#include "plugin/commands/command.h"
#include "plugin/commands/output.h"
#include "plugin/commands/services.h"
#include "plugin/commands/utils.h"
#include "plugin/commands/wait.h"
#include "plugin/i18n/i18n.h"
#include "plugin/models/command_metadata.h"
#include "plugin/session/configuration.h"
#include "plugin/session/halvo.h"
#include "plugin/kubeconfig/kubeconfig_download.h"
#include "plugin/kubeconfig/kubeconfig_file.h"
#include "sdk/common/encoding/control_characters.h"
#include "sdk/common/platform/paths.h"
#include "sdk/common/platform/shell.h"
#include "sdk/nubira/terminal/color.h"
#include "sdk/nubira/trace/logger.h"

namespace commands {

namespace {

constexpr cli::Flag ForceRemoval = cli::SwitchFlag("f", "Force cluster removal, no user prompt");
// Two flags are called "merge", this one and MergeWhenReady, because the help text differs between
// downloading and creating. A command lists just one of them, and readMergeChoices is told which
// one to read.
constexpr cli::Flag Merge = cli::SwitchFlag("merge", "Merge the configuration into your kubeconfig file and make it the current context");
constexpr cli::Flag OverwriteExisting = cli::SwitchFlag(
    "overwrite-existing", "With --merge, replace entries of the same name that were not merged from this cluster");
// An empty value is not the same as "exec": without --merge it keeps the downloaded token, with
// --merge it selects exec. execCredentials makes that choice.
constexpr cli::Flag Auth = cli::ValueFlag(
    "auth",
    "How kubectl signs in: exec (runs nb pel cluster-token, renewed by itself; the default with --merge) or "
    "token (the token as downloaded, until it expires)");
constexpr cli::Flag MergeWhenReady = cli::SwitchFlag(
    "merge", "With --wait, merge the cluster's configuration into your kubeconfig file once it is ready");
constexpr cli::Flag ContextName = cli::ValueFlag(
    "context", "With --merge, the name of the context and of the cluster entry it uses (default: the cluster's)");
constexpr cli::Flag MergeTarget =
    cli::ValueFlag("kubeconfig", "With --merge, the kubeconfig file to merge into instead of the one kubectl uses");
constexpr cli::Flag NoSwitch = cli::SwitchFlag("no-switch", "With --merge, leave the current context as it is");
// Shares its name with MergeTarget but belongs to removal, so the two must not appear in the same
// command's flag list.
constexpr cli::Flag RemovalTarget = cli::ValueFlag(
    "kubeconfig", "The kubeconfig file to remove the cluster's entries from instead of the one kubectl uses");
constexpr cli::Flag Name = cli::ValueFlag("name", "Cluster name");
constexpr cli::Flag Datacenter = cli::ValueFlag("datacenter", "Data center name");
constexpr cli::Flag PublicVlan = cli::ValueFlag("public-vlan", "Public VLAN name");
constexpr cli::Flag PrivateVlan = cli::ValueFlag("private-vlan", "Private VLAN name");
constexpr cli::Flag Workers = cli::ValueFlag("workers", "Number of cluster worker nodes");
constexpr cli::Flag MachineType = cli::ValueFlag("machine-type", "Machine type of the workers");
constexpr cli::Flag Isolation = cli::ValueFlag("isolation", "Isolation type: private or public");
constexpr cli::Flag WaitFor = cli::ValueFlag("for", "What to wait for: ready (the default) or deleted");

// The master's address with "ui" joined onto its path; empty when the
// address does not parse, or when there is none yet (joining onto nothing
// would give the bare relative "ui").
std::string dashboardURL(const std::string& masterURL) {
    if (masterURL.empty()) return "";
    Result<std::string> url = session::ParseURL(masterURL, "ui");
    return url ? *url : std::string();
}

// The cluster named by the first argument; the others are ignored.
const std::string& requiredCluster(cli::Context& c, terminal::UI& ui) {
    // front() on an empty argument list would be undefined, so this check has to stay ahead of it.
    // The returned reference points into the context's arguments and is usable only as long as
    // they are.
    if (c.Args().empty()) FailWithError("Cluster ID is required", ui);
    return c.Args().front();
}

// Three ways out: a whole document, bare names, or a table of five columns (eight when wide).
// Names and table rows are collected while the clusters arrive and printed after the request has
// succeeded, so a list that breaks off halfway prints an error and no partial output.
void listClusters(cli::Context&, Services& services) {
    terminal::UI& ui = services.ui;
    session::HalvoEndpoint endpoint = ConfiguredSession(services);
    // Returns before the first ui.Say, so this handler adds no progress message of its own to a
    // document.
    if (services.output.Document()) return PrintRecordsDocument(services, endpoint, [&] { return endpoint.GetAllClusters(); });
    ui.Say("Listing clusters...");
    if (services.output.format == Format::Name) {
        NameLines names;
        // Only the name is asked for from each record, since nothing else is printed in this
        // format.
        const Status listed = endpoint.GetAllClusters([&names](const api::Cluster& cluster) { names.Add(cluster.Name); },
                                                      json::Only(&api::Cluster::Name));
        if (!listed) FailWithError(listed.error(), ui);
        ui.Ok();
        return names.Print(services.out);
    }
    // A list can hold a hundred thousand clusters: the table keeps only its
    // cells, taken from each cluster as it arrives, and is printed only
    // when the whole list has been read.
    const bool wide = services.output.format == Format::Wide;
    auto table = wide ? RecordsTable(services, {"Name", "ID", "State", "Created", "Workers", "Data Center", "Version",
                                                "Location"})
                      : RecordsTable(services, {"Name", "ID", "State", "Created", "Workers"});
    // Limits what is read from each record to what the table shows. A new column needs a change in
    // four places that must agree: the headers above, this set, the column count and the cells in
    // the callback.
    const json::FieldSet<api::Cluster> shown =
        wide ? json::Only(&api::Cluster::Name, &api::Cluster::ID, &api::Cluster::State, &api::Cluster::CreatedDate,
                          &api::Cluster::WorkerCount, &api::Cluster::DataCenter, &api::Cluster::MasterKubeVersion,
                          &api::Cluster::Location)
             : json::Only(&api::Cluster::Name, &api::Cluster::ID, &api::Cluster::State, &api::Cluster::CreatedDate,
                          &api::Cluster::WorkerCount);
    // Has to equal the number of headers chosen above, as it decides how many of the eight cells
    // are passed on.
    const std::size_t columns = wide ? 8 : 5;
    const Status listed = endpoint.GetAllClusters(
        [&table, columns](const api::Cluster& cluster) {
            // A 64-bit integer takes at most 20 characters with its sign, so 24 are enough and the
            // error code of to_chars needs no check. There is no terminating zero; the length
            // comes from the end pointer.
            char workers[24];
            const char* const end = std::to_chars(std::begin(workers), std::end(workers), cluster.WorkerCount).ptr;
            // Same order as the headers, with the wide columns last, so that the narrow table is
            // simply the first five. These are views into the cluster and the local buffer, so
            // they are valid only during this call of the callback.
            const std::string_view cells[] = {OrDash(cluster.Name),
                                              OrDash(cluster.ID),
                                              OrDash(cluster.State),
                                              OrDash(cluster.CreatedDate),
                                              std::string_view(workers, static_cast<std::size_t>(end - workers)),
                                              OrDash(cluster.DataCenter),
                                              OrDash(cluster.MasterKubeVersion),
                                              OrDash(cluster.Location)};
            // In the narrow table the last three cells are cut off here; their fields were not
            // asked for.
            table->Add(std::span(cells, columns));
        },
        shown);
    if (!listed) FailWithError(listed.error(), ui);
    ui.Ok();
    table->Print();
}

// Prints one cluster as a document, as its bare name, or as labelled lines. The wide format prints
// the same lines as the default one and then three more, which is why the check for it sits
// between the two groups.
void showCluster(cli::Context& c, Services& services) {
    terminal::UI& ui = services.ui;
    session::HalvoEndpoint endpoint = ConfiguredSession(services);
    const std::string& name = requiredCluster(c, ui);
    if (services.output.Document()) return PrintRecordsDocument(services, endpoint, [&] { return endpoint.GetCluster(name); });
    // The name shown here is what the user typed, which may be an ID; the details below print the
    // name and ID the service returned.
    ui.Say("Retrieving cluster " + terminal::EntityNameColor(name) + "...");
    Result<api::Cluster> cluster = endpoint.GetCluster(name);
    if (!cluster) FailWithError(cluster.error(), ui);
    ui.Ok();
    if (services.output.format == Format::Name) return PrintName(services, cluster->Name);
    RecordDetail(services, "Name:", "\t\t", cluster->Name);
    RecordDetail(services, "ID:", "\t\t", cluster->ID);
    RecordDetail(services, "Created:", "\t", cluster->CreatedDate);
    RecordDetail(services, "State:", "\t\t", cluster->State);
    RecordDetail(services, "Master URL:", "\t", cluster->ServerURL);
    // Derived from the master's address, not sent by the service, and empty while that address is
    // missing or does not parse.
    RecordDetail(services, "Dashboard URL:", "\t", dashboardURL(cluster->ServerURL));
    RecordDetail(services, "Ingress host:", "\t", cluster->IngressHostname);
    RecordDetail(services, "Ingress secret:", "\t", cluster->IngressSecretName);
    RecordDetail(services, "Workers:", "\t", std::to_string(cluster->WorkerCount));
    if (services.output.format != Format::Wide) return;
    RecordDetail(services, "Data Center:", "\t", cluster->DataCenter);
    RecordDetail(services, "Version:", "\t", cluster->MasterKubeVersion);
    RecordDetail(services, "Location:", "\t", cluster->Location);
}

// Takes out of kubectl's configuration what merges of the deleted cluster
// put there, and its downloaded files. The deletion itself already
// succeeded, so a kubeconfig that cannot be changed is only a warning.
void forgetCluster(Services& services, const std::string& name, const std::string& clusterID,
                   const std::string& kubeconfigFile) {
    // Must be the same directory that mergeClusterConfig and downloadClusterConfig store into, or
    // the downloaded files would be left behind.
    const std::string clusters = services.context.PluginDirectory() + "/clusters";
    // A download is stored under whatever the user typed, which may have been the name or the ID,
    // so both are cleared. With name "dev" and ID "c1" two removals run; when the ID is unknown
    // the caller passes the name twice and the second is skipped.
    kubeconfig::RemoveStoredKubeConfig(name, clusters);
    if (clusterID != name) kubeconfig::RemoveStoredKubeConfig(clusterID, clusters);
    Result<std::vector<std::string>> files = kubeconfig::KubeConfigFiles(kubeconfigFile);
    // A failed lookup of the kubeconfig files is carried over as a failed removal, so the one
    // warning below covers both. Only the first file of the list is changed, and front() needs a
    // successful lookup to return at least one.
    Result<kubeconfig::KubeConfigRemoval> removal =
        files ? kubeconfig::RemoveFromKubeConfig(files->front(), clusterID)
              : Result<kubeconfig::KubeConfigRemoval>(std::unexpected(files.error()));
    if (!removal) {
        services.err << i18n::T("WARNING: the cluster's entries were left in your kubeconfig file: {{.Reason}}",
                                {{"Reason", encoding::EscapeControlCharacters(removal.error().message)}})
                     << "\n";
        // Returns normally instead of failing, so the command still ends as a successful deletion.
        return;
    }
    // Nothing had been merged from this cluster, so there is nothing to report.
    if (removal->removed == 0) return;
    terminal::UI& ui = services.ui;
    ui.Say(i18n::T("The cluster's entries were removed from {{.File}}.",
                   {{"File", terminal::EntityNameColor(removal->file)}}));
    // Empty when the current context was left alone. Otherwise the user is told, because kubectl
    // commands that relied on that context will no longer find it.
    if (!removal->clearedCurrentContext.empty()) {
        ui.Say(i18n::T("The current context {{.Context}} was one of them: kubectl has no current context now.",
                       {{"Context", terminal::EntityNameColor(removal->clearedCurrentContext)}}));
    }
}

// Reads the wait options, the target file and the cluster before asking for confirmation, so a
// mistake in them ends the command before anything is deleted. The local entries go last, after
// the service accepted the deletion and, with --wait, after the wait for it.
void removeCluster(cli::Context& c, Services& services) {
    terminal::UI& ui = services.ui;
    session::HalvoEndpoint endpoint = ConfiguredSession(services);
    const WaitOptions waiting = ReadWaitOptions(c, ui);
    const std::string kubeconfigFile = c.String(RemovalTarget);
    const std::string& name = requiredCluster(c, ui);
    // For display only; the requests below use the name exactly as typed.
    const std::string shownName = encoding::EscapeControlCharacters(name);
    ConfirmOperation("Remove the cluster? [" + shownName + "]", ForceRemoval, c, ui);
    ui.Say("Removing cluster " + shownName + "...");
    // The merged entries are marked with the cluster's ID, which the name
    // does not tell once the cluster is gone.
    Result<api::Cluster> cluster = endpoint.GetCluster(name);
    // A failed lookup is not an error here: the name takes the place of the ID, and RemoveCluster
    // then decides whether the command fails. Entries marked with a different ID will not match
    // the name in that case.
    const std::string clusterID = cluster && !cluster->ID.empty() ? cluster->ID : name;
    if (Status removed = endpoint.RemoveCluster(name); !removed) FailWithError(removed.error(), ui);
    ui.Ok();
    // The endpoint is asked about the name, not the ID, the same key the deletion was sent with.
    if (waiting.wait) WaitUntilSettled(services, endpoint, {name, WaitGoal::Deleted, {}}, waiting.timeout, waiting.json);
    forgetCluster(services, name, clusterID, kubeconfigFile);
}

// Waits for a cluster that an earlier command created or deleted. The value of --for is checked
// before the wait starts, since any word other than "deleted" would otherwise count as ready
// further down: a mistyped "delete" would wait for the opposite.
void waitForCluster(cli::Context& c, Services& services) {
    terminal::UI& ui = services.ui;
    session::HalvoEndpoint endpoint = ConfiguredSession(services);
    const std::string goal = c.String(WaitFor);
    const bool json = c.Bool(JSONFlag);
    const std::chrono::milliseconds timeout = ReadTimeout(c, ui);
    if (!goal.empty() && goal != "ready" && goal != "deleted") {
        FailWithError("Invalid value \"" + goal + "\" for --for: use ready or deleted", ui);
    }
    const std::string& name = requiredCluster(c, ui);
    // An empty goal falls through to Ready, the default that the flag's help text promises.
    WaitUntilSettled(services, endpoint, {name, goal == "deleted" ? WaitGoal::Deleted : WaitGoal::Ready, {}}, timeout,
                     json);
}

// The command kubectl runs for the cluster's credentials, when the user
// entry is to be one (`--auth exec`, the default of a merge): a person's
// kubeconfig then keeps working after the downloaded token expires. `token`
// keeps the token, for a machine without the host tool.
std::optional<kubeconfig::ExecCredentialCommand> execCredentials(const std::string& cluster, bool merging,
                                                                const std::string& way, terminal::UI& ui) {
    // No command means that the token stays in the file. An empty way gives that for a plain
    // download and exec for a merge; "token" gives it for both.
    if (way == "token" || (way.empty() && !merging)) return std::nullopt;
    if (!way.empty() && way != "exec") {
        FailWithError("Invalid value \"" + way + "\" for --auth: use exec or token", ui);
    }
    // The first namespace is the one used in the command line that kubectl will run, so the list
    // must not be empty.
    const std::string space(models::Namespaces().front().Name);
    // Brace-initialised by position: the program, its arguments, then the hint on how to install
    // it. For a cluster "dev" kubectl runs nb with the namespace, the token command, "--" and
    // "dev".
    return kubeconfig::ExecCredentialCommand{
        "nb",
        // "--": a cluster named "-x" or "-h" is a name, not a flag.
        {space, std::string(ClusterTokenCommandName), "--", cluster},
        "kubectl gets this cluster's credentials from the Nubira CLI: install nb and its pelorin-service plug-in "
        "(nb plugin install pelorin-service), then run 'nb login'."};
}

// How a merge was asked for, read before anything is sent.
struct MergeChoices {
    bool merge = false;
    bool overwriteExisting = false;
    // Empty when the flag was not given, which leaves the choice to execCredentials.
    std::string auth;
    std::string context;
    // Empty means the file or files kubectl uses by itself.
    std::string kubeconfig;
    bool switchContext = true;
};

// Rejects wrong combinations and values early. For createCluster this matters most: the merge runs
// after the cluster has been built, and a mistyped --auth would otherwise surface only after the
// whole wait.
MergeChoices readMergeChoices(cli::Context& c, const cli::Flag& merge, terminal::UI& ui) {
    // Filled by position, so the order here must follow the order of the fields. The last one is
    // inverted: --no-switch given means switchContext is false.
    MergeChoices choices{c.Bool(merge),       c.Bool(OverwriteExisting), c.String(Auth),
                         c.String(ContextName), c.String(MergeTarget),    !c.Bool(NoSwitch)};
    // Finds the first flag that makes no sense without a merge, and only that one is named:
    // --context and --no-switch together report --context. --auth is left out because a plain
    // download honours it as well.
    const char* const needsMerge = !choices.context.empty() ? "--context" : !choices.kubeconfig.empty() ? "--kubeconfig"
                                   : !choices.switchContext     ? "--no-switch"
                                                                : nullptr;
    if (!choices.merge && needsMerge) FailWithError(std::string(needsMerge) + " is used only with --merge", ui);
    if (!choices.auth.empty() && choices.auth != "exec" && choices.auth != "token") {
        FailWithError("Invalid value \"" + choices.auth + "\" for --auth: use exec or token", ui);
    }
    return choices;
}

// Downloads the cluster's configuration and puts it into the kubeconfig
// file kubectl uses (or the chosen one), so that kubectl works without
// further steps. The entries are marked with the cluster's ID, whether the
// cluster was named by its name or by its ID, so that they can be found
// again when it is deleted.
void mergeClusterConfig(Services& services, session::HalvoEndpoint& endpoint, const std::string& name,
                        const MergeChoices& choices) {
    terminal::UI& ui = services.ui;
    // Passing true makes exec the default when --auth was not given.
    const std::optional<kubeconfig::ExecCredentialCommand> exec = execCredentials(name, true, choices.auth, ui);
    Result<api::Cluster> cluster = endpoint.GetCluster(name);
    if (!cluster) FailWithError(cluster.error(), ui);
    // The mark that forgetCluster later searches for. Its fallback to the name matches the one in
    // removeCluster, and the two have to stay alike.
    const std::string clusterID = cluster->ID.empty() ? name : cluster->ID;
    // Settled before the download, so a kubeconfig that cannot be located stops the command with
    // nothing stored.
    Result<std::vector<std::string>> files = kubeconfig::KubeConfigFiles(choices.kubeconfig);
    if (!files) FailWithError(files.error(), ui);
    Result<std::string> path = endpoint.StoreKubeConfig(name, services.context.PluginDirectory() + "/clusters");
    if (!path) FailWithError(path.error(), ui);
    // Filled by position. An absent exec keeps the token in the merged user entry, an empty
    // context leaves the cluster's own name for it, and the last member keeps its default.
    kubeconfig::MergeOptions options{clusterID, choices.overwriteExisting, exec, choices.context, choices.switchContext, {}};
    // Gets the whole list of files, while the result names the one that was written, which the
    // message below shows.
    Result<kubeconfig::KubeConfigMerge> merged = kubeconfig::MergeIntoKubeConfig(*path, *files, options);
    if (!merged) FailWithError(merged.error(), ui);
    ui.Ok();
    ui.Say(i18n::T("The configuration for {{.Cluster}} was merged into {{.File}}.",
                   {{"Cluster", terminal::EntityNameColor(name)}, {"File", terminal::EntityNameColor(merged->file)}}));
    // The context shown comes from the merge result and not from the flag, because the flag may be
    // empty.
    if (choices.switchContext) {
        ui.Say(i18n::T("The current context is now {{.Context}}.",
                       {{"Context", terminal::EntityNameColor(merged->context)}}));
    } else {
        ui.Say(i18n::T("The context {{.Context}} was added; the current context is unchanged.",
                       {{"Context", terminal::EntityNameColor(merged->context)}}));
    }
}

// Without --merge the file is only stored in the plug-in's directory, and the user gets the
// command that points KUBECONFIG at it. With --merge the rest is left to mergeClusterConfig, which
// prints its own result.
void downloadClusterConfig(cli::Context& c, Services& services) {
    terminal::UI& ui = services.ui;
    session::HalvoEndpoint endpoint = ConfiguredSession(services);
    const std::string& name = requiredCluster(c, ui);
    const MergeChoices choices = readMergeChoices(c, Merge, ui);
    ui.Say("Downloading cluster config for " + terminal::EntityNameColor(name));
    if (choices.merge) return mergeClusterConfig(services, endpoint, name, choices);
    // Passing false keeps the downloaded token unless --auth exec was given, so existing uses of
    // the plain download see the same file.
    const std::optional<kubeconfig::ExecCredentialCommand> exec = execCredentials(name, false, choices.auth, ui);
    const std::string targetDir = services.context.PluginDirectory() + "/clusters";
    Result<std::string> path = endpoint.StoreKubeConfig(name, targetDir);
    if (!path) FailWithError(path.error(), ui);
    // Rewrites the stored file in place, before success is reported, so the export command below
    // is not printed for a file that could not be rewritten.
    if (exec) {
        if (Status rewritten = kubeconfig::UseExecCredentials(*path, *exec); !rewritten) {
            FailWithError(rewritten.error(), ui);
        }
    }
    ui.Ok();
    ui.Say(i18n::T("Cluster {{.Cluster}} configured successfully. Export environment variables to start using "
                   "Kubernetes.",
                   {{"Cluster", terminal::EntityNameColor(name)}}));
    ui.Say("");
    trace::Logger().Println("Current OS version detected: " + platform::OperatingSystemName());
    // Printed for the user to run, since a process cannot change the environment of the shell that
    // started it.
    ui.Say(terminal::CommandColor(platform::SetEnvironmentCommand("KUBECONFIG", platform::JoinPath({*path}))));
}

// The placement flags of a free cluster are not sent, which would otherwise
// pass in silence and leave the cluster somewhere the user did not ask for.
void noteIgnoredPlacement(cli::Context& c, std::ostream& err) {
    // Collects the flags in the order of the loop, not in the order typed: --private-vlan and
    // --datacenter give "--datacenter, --private-vlan".
    std::string given;
    for (const cli::Flag* flag : {&Datacenter, &PublicVlan, &PrivateVlan}) {
        if (!c.Given(*flag)) continue;
        given += (given.empty() ? "--" : ", --") + std::string(flag->name);
    }
    // None was given, so there is nothing to note.
    if (given.empty()) return;
    err << "Note: " << given
        << " ignored for a free cluster, which the service places itself. For a paid cluster, give --machine-type "
           "(nb pel machine-types DATACENTER lists them).\n";
    // Pushes the note out before the creation goes on, which can include a long wait.
    err.flush();
}

// Everything the user can get wrong is read and checked before CreateCluster is called, because
// after it a cluster exists that an error message would not undo. Without --wait it ends once the
// service has accepted the request; with it, it waits until the cluster is ready and then merges
// if asked to.
void createCluster(cli::Context& c, Services& services) {
    terminal::UI& ui = services.ui;
    session::HalvoEndpoint endpoint = ConfiguredSession(services);
    const std::string type = GetRequiredString(MachineType, std::string(session::DefaultMachineType), c, ui);
    const WaitOptions waiting = ReadWaitOptions(c, ui);
    // Zero stands for a flag that was not given and is replaced by the default number further
    // down.
    const std::int64_t workers =
        c.Given(Workers) ? ReadCount(c.String(Workers), "--workers", c, ui) : std::int64_t{0};
    // Only paid machine types are placed by the user; free clusters go
    // wherever the service puts them.
    const bool paid = !type.empty() && type != session::DefaultMachineType;
    // Goes to the error stream, which keeps it apart from what the command writes as its result.
    if (!paid) noteIgnoredPlacement(c, services.err);
    ui.Say("Creating cluster...");
    api::ClusterConfig config;
    config.MachineType = type;
    if (paid) {
        trace::Logger().Println("Account is paid, VLAN and data center will be sent in request");
        // The two VLANs fall back to an empty string, while the data center, like the name below,
        // has no fallback. For a free cluster all three fields stay as the configuration
        // initialises them.
        config.PublicVlan = GetRequiredString(PublicVlan, "", c, ui);
        config.PrivateVlan = GetRequiredString(PrivateVlan, "", c, ui);
        config.DataCenter = GetRequiredString(Datacenter, std::nullopt, c, ui);
    }
    config.Name = GetRequiredString(Name, std::nullopt, c, ui);
    config.WorkerNum = workers != 0 ? workers : session::DefaultWorkerNum;
    config.Billing = session::DefaultBilling;
    config.Isolation = GetRequiredString(Isolation, std::string(session::DefaultIsolation), c, ui);
    const MergeChoices merging = readMergeChoices(c, MergeWhenReady, ui);
    // A cluster that is still being built has no finished configuration to merge, so the
    // combination is refused before the request is sent.
    if (merging.merge && !waiting.wait) FailWithError("--merge is used only with --wait", ui);
    if (Status created = endpoint.CreateCluster(config); !created) FailWithError(created.error(), ui);
    ui.Ok();
    if (!waiting.wait) {
        // The service builds the cluster for minutes after it answers.
        ui.Say(i18n::T("The cluster is being created. To wait until it is ready, run {{.Command}}.",
                       {{"Command", terminal::CommandColor("nb pel cluster-wait " + config.Name)}}));
        return;
    }
    // Must come before the merge, which downloads the configuration of the finished cluster. The
    // ID is not known here, so the wait goes by the name just sent.
    WaitUntilSettled(services, endpoint, {config.Name, WaitGoal::Ready, {}}, waiting.timeout, waiting.json);
    if (merging.merge) mergeClusterConfig(services, endpoint, config.Name, merging);
}

// Needs exactly two arguments, the cluster first and the subnet second. The count is checked
// before they are indexed, and a wrong one shows the usage instead of a single error.
void addSubnet(cli::Context& c, Services& services) {
    terminal::UI& ui = services.ui;
    session::HalvoEndpoint endpoint = ConfiguredSession(services);
    if (c.Args().size() != 2) FailWithUsage(c, ui);
    ui.Say("Adding subnet to cluster...");
    if (Status added = endpoint.AddClusterSubnet(c.Args()[0], c.Args()[1]); !added) {
        FailWithError(added.error(), ui);
    }
    ui.Ok();
}

// Filled by position: name, usage, description, flags, handler, login need, argument rule and,
// where given, what the command writes; rows without the last entry take its default. A flag that
// a handler reads belongs in its row: both commands that call readMergeChoices list every flag it
// looks at, each with its own variant of "merge".
const Command Commands[] = {
    {"cluster-config", "nb pel cluster-config <name or id>", "Download configuration files for a cluster",
     {Merge, OverwriteExisting, Auth, ContextName, MergeTarget, NoSwitch}, downloadClusterConfig, Needs::Login,
     OneCluster},
    {"cluster-create", "nb pel cluster-create --datacenter <dc> --name <name>", "Create a cluster",
     {Name, Datacenter, PublicVlan, PrivateVlan, Workers, MachineType, Isolation, WaitFlag, TimeoutFlag, MergeWhenReady,
      OverwriteExisting, Auth, ContextName, MergeTarget, NoSwitch, WaitJSONFlag},
     createCluster, Needs::Login, NoArguments, Writes::MessagesOrJSON},
    {"cluster-get", "nb pel cluster-get <name or id>", "View details for a cluster", {JSONFlag, OutputFlag, OutputShortFlag, NoHeadersFlag}, showCluster,
     Needs::Login, OneCluster, Writes::RecordsInFormat},
    {"cluster-rm", "nb pel cluster-rm <name or id>", "Delete a cluster",
     {ForceRemoval, WaitFlag, TimeoutFlag, RemovalTarget, WaitJSONFlag}, removeCluster, Needs::Login, OneCluster,
     Writes::MessagesOrJSON},
    {"cluster-wait", "nb pel cluster-wait <name or id>",
     "Wait until a cluster and its workers are ready, or until the cluster is deleted",
     {WaitFor, TimeoutFlag, JSONFlag}, waitForCluster, Needs::Login, OneCluster, Writes::MessagesOrJSON},
    {"cluster-subnet-add", "nubira pel cluster-subnet-add <cluster name or id> <subnet id>",
     "Make an existing subnets in a provided Tavrix account available to a cluster", {}, addSubnet,
     Needs::Login, ClusterAndName},
    {"clusters", "nb pel clusters", "View details for all clusters", {JSONFlag, OutputFlag, OutputShortFlag, NoHeadersFlag}, listClusters, Needs::Login,
     NoArguments, Writes::RecordsInFormat},
};

}  // namespace

// A view of the static table, with no copy made; it stays valid for the rest of the run.
std::span<const Command> ClusterCommands() { return Commands; }

}  // namespace commands
