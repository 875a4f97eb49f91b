#include <charconv>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "halvo-api/cluster.h"
#include "plugin/commands/handler.h"
#include "plugin/commands/utils.h"
#include "plugin/i18n/i18n.h"
#include "plugin/models/command_metadata.h"
#include "plugin/resources/configuration.h"
#include "plugin/resources/halvo.h"
#include "plugin/resources/kubeconfig_file.h"
#include "sdk/common/encoding/control_characters.h"
#include "sdk/common/platform/paths.h"
#include "sdk/common/platform/shell.h"
#include "sdk/nubira/terminal/color.h"
#include "sdk/nubira/trace/logger.h"

namespace commands {

namespace {


// The master's address with "ui" joined onto its path; empty when the
// address does not parse, or when there is none yet (joining onto nothing
// would give the bare relative "ui").
std::string dashboardURL(const std::string& masterURL) {
    if (masterURL.empty()) return "";
    Result<std::string> url = resources::ParseURL(masterURL, "ui");
    return url ? *url : std::string();
}

// The cluster named by the first argument; the others are ignored.
const std::string& requiredCluster(cli::Context& c, terminal::UI& ui) {
    if (c.Args().empty()) FailWithError("Cluster ID is required", ui);
    return c.Args().front();
}

void listClusters(resources::HalvoEndpoint& endpoint, cli::Context& c, terminal::UI& ui, std::ostream& out) {
    if (JSONRequested(c)) return PrintDocument(endpoint.Answer([&] { return endpoint.GetAllClusters(); }, DocumentTo(out)), out, ui);
    ui.Say("Listing clusters...");
    // A list can hold a hundred thousand clusters: the table keeps only its
    // cells, taken from each cluster as it arrives, and is printed only
    // when the whole list has been read.
    auto table = ui.Table({"Name", "ID", "State", "Created", "Workers"});
    const Status listed = endpoint.GetAllClusters(
        [&table](const api::Cluster& cluster) {
            char workers[24];
            const char* const end = std::to_chars(std::begin(workers), std::end(workers), cluster.WorkerCount).ptr;
            table->Add({orDash(cluster.Name), orDash(cluster.ID), orDash(cluster.State), orDash(cluster.CreatedDate),
                        std::string_view(workers, static_cast<std::size_t>(end - workers))});
        },
        json::only(&api::Cluster::Name, &api::Cluster::ID, &api::Cluster::State, &api::Cluster::CreatedDate,
                   &api::Cluster::WorkerCount));
    if (!listed) FailWithError(listed.error().message, ui);
    ui.Ok();
    table->Print();
}

void showCluster(resources::HalvoEndpoint& endpoint, cli::Context& c, terminal::UI& ui, std::ostream& out) {
    const std::string& name = requiredCluster(c, ui);
    if (JSONRequested(c)) return PrintDocument(endpoint.Answer([&] { return endpoint.GetCluster(name); }, DocumentTo(out)), out, ui);
    ui.Say("Retrieving cluster " + terminal::EntityNameColor(name) + "...");
    Result<api::Cluster> cluster = endpoint.GetCluster(name);
    if (!cluster) FailWithError(cluster.error().message, ui);
    ui.Ok();
    SayDetail(ui, "Name:", "\t\t", cluster->Name);
    SayDetail(ui, "ID:", "\t\t", cluster->ID);
    SayDetail(ui, "Created:", "\t", cluster->CreatedDate);
    SayDetail(ui, "State:", "\t\t", cluster->State);
    SayDetail(ui, "Master URL:", "\t", cluster->ServerURL);
    SayDetail(ui, "Dashboard URL:", "\t", dashboardURL(cluster->ServerURL));
    SayDetail(ui, "Ingress host:", "\t", cluster->IngressHostname);
    SayDetail(ui, "Ingress secret:", "\t", cluster->IngressSecretName);
    SayDetail(ui, "Workers:", "\t", std::to_string(cluster->WorkerCount));
}

void removeCluster(resources::HalvoEndpoint& endpoint, cli::Context& c, terminal::UI& ui) {
    const std::string& name = requiredCluster(c, ui);
    const std::string shownName = encoding::EscapeControlCharacters(name);
    ConfirmOperation("Remove the cluster? [" + shownName + "]", c, ui);
    ui.Say("Removing cluster " + shownName + "...");
    if (Status removed = endpoint.RemoveCluster(name); !removed) FailWithError(removed.error().message, ui);
    ui.Ok();
}

// The command kubectl runs for the cluster's credentials, when the user
// entry is to be one (`--auth exec`, the default of a merge): a person's
// kubeconfig then keeps working after the downloaded token expires. `token`
// keeps the token, for a machine without the host tool.
std::optional<resources::ExecCredentialCommand> execCredentials(const std::string& cluster, bool merge,
                                                                cli::Context& c, terminal::UI& ui) {
    const std::string auth = c.String("auth");
    if (auth == "token" || (auth.empty() && !merge)) return std::nullopt;
    if (!auth.empty() && auth != "exec") {
        FailWithError("Invalid value \"" + auth + "\" for --auth: use exec or token", ui);
    }
    const std::string space(models::Namespaces().front().Name);
    return resources::ExecCredentialCommand{
        "nb",
        {space, "cluster-token", cluster},
        "kubectl gets this cluster's credentials from the Nubira CLI: install nb and its pelorin-service plug-in "
        "(nb plugin install pelorin-service), then run 'nb login'."};
}

// Puts the downloaded configuration into the kubeconfig file kubectl uses
// and makes it current, so that kubectl works without further steps.
void mergeClusterConfig(const std::string& downloaded, const std::string& cluster, const std::string& clusterID,
                        const std::optional<resources::ExecCredentialCommand>& exec, cli::Context& c,
                        terminal::UI& ui) {
    Result<std::string> target = resources::KubeConfigTarget();
    if (!target) FailWithError(target.error().message, ui);
    const resources::MergeOptions options{clusterID, GetFlag("overwrite-existing", c), exec};
    Result<resources::KubeConfigMerge> merged = resources::MergeIntoKubeConfig(downloaded, *target, options);
    if (!merged) FailWithError(merged.error().message, ui);
    ui.Ok();
    ui.Say(i18n::T("The configuration for {{.Cluster}} was merged into {{.File}}.",
                   {{"Cluster", terminal::EntityNameColor(cluster)}, {"File", terminal::EntityNameColor(merged->file)}}));
    ui.Say(i18n::T("The current context is now {{.Context}}.",
                   {{"Context", terminal::EntityNameColor(merged->context)}}));
}

void downloadClusterConfig(resources::HalvoEndpoint& endpoint, plugin::PluginContext& context, cli::Context& c,
                           terminal::UI& ui) {
    const std::string& name = requiredCluster(c, ui);
    ui.Say("Downloading cluster config for " + terminal::EntityNameColor(name));
    const bool merge = GetFlag("merge", c);
    const std::optional<resources::ExecCredentialCommand> exec = execCredentials(name, merge, c, ui);
    // The merge marks what it writes with the cluster's ID, whether the
    // cluster was named by its name or by its ID.
    std::string clusterID;
    if (merge) {
        Result<api::Cluster> cluster = endpoint.GetCluster(name);
        if (!cluster) FailWithError(cluster.error().message, ui);
        clusterID = cluster->ID.empty() ? name : cluster->ID;
    }
    const std::string targetDir = context.PluginDirectory() + "/clusters";
    Result<std::string> path = endpoint.StoreKubeConfig(name, targetDir);
    if (!path) FailWithError(path.error().message, ui);
    if (merge) return mergeClusterConfig(*path, name, clusterID, exec, c, ui);
    if (exec) {
        if (Status rewritten = resources::UseExecCredentials(*path, *exec); !rewritten) {
            FailWithError(rewritten.error().message, ui);
        }
    }
    ui.Ok();
    ui.Say(i18n::T("Cluster {{.Cluster}} configured successfully. Export environment variables to start using "
                   "Kubernetes.",
                   {{"Cluster", terminal::EntityNameColor(name)}}));
    ui.Say("");
    trace::Logger().Println("Current OS version detected: " + platform::OperatingSystemName());
    ui.Say(terminal::CommandColor(platform::SetEnvironmentCommand("KUBECONFIG", platform::joinPath({*path}))));
}

void createCluster(resources::HalvoEndpoint& endpoint, const std::string& machineType, cli::Context& c,
                   terminal::UI& ui) {
    ui.Say("Creating cluster...");
    api::ClusterConfig config;
    config.MachineType = machineType;
    // Only paid machine types are placed by the user; free clusters go
    // wherever the service puts them.
    if (!machineType.empty() && machineType != resources::DefaultMachineType) {
        trace::Logger().Println("Account is paid, VLAN and data center will be sent in request");
        config.PublicVlan = GetRequiredString("public-vlan", "", c, ui);
        config.PrivateVlan = GetRequiredString("private-vlan", "", c, ui);
        config.DataCenter = GetRequiredString("datacenter", std::nullopt, c, ui);
    }
    config.Name = GetRequiredString("name", std::nullopt, c, ui);
    config.WorkerNum = GetRequiredInt("workers", resources::DefaultWorkerNum, c, ui);
    config.Billing = resources::DefaultBilling;
    config.Isolation = GetRequiredString("isolation", std::string(resources::DefaultIsolation), c, ui);
    if (Status created = endpoint.CreateCluster(config); !created) FailWithError(created.error().message, ui);
    ui.Ok();
}

void addSubnet(resources::HalvoEndpoint& endpoint, cli::Context& c, terminal::UI& ui) {
    if (c.Args().size() != 2) FailWithUsage(c, ui);
    ui.Say("Adding subnet to cluster...");
    if (Status added = endpoint.AddClusterSubnet(c.Args()[0], c.Args()[1]); !added) {
        FailWithError(added.error().message, ui);
    }
    ui.Ok();
}

struct Call {
    cli::Context& c;
    terminal::UI& ui;
    plugin::PluginContext& context;
    std::ostream& out;
    resources::HalvoEndpoint& endpoint;
    const std::string& machineType;
};

const CommandOf<Call> commandsOfCluster[] = {
    {"cluster-create", [](Call& x) { createCluster(x.endpoint, x.machineType, x.c, x.ui); }},
    {"clusters", [](Call& x) { listClusters(x.endpoint, x.c, x.ui, x.out); }},
    {"cluster-get", [](Call& x) { showCluster(x.endpoint, x.c, x.ui, x.out); }},
    {"cluster-rm", [](Call& x) { removeCluster(x.endpoint, x.c, x.ui); }},
    {"cluster-config", [](Call& x) { downloadClusterConfig(x.endpoint, x.context, x.c, x.ui); }},
    {"cluster-subnet-add", [](Call& x) { addSubnet(x.endpoint, x.c, x.ui); }},
};

}  // namespace

std::vector<std::string_view> Cluster::Commands() { return namesOf(commandsOfCluster); }

void Cluster::Run(cli::Context& c) {
    AssertConfigured(context, ui);
    const std::string machineType =
        GetRequiredString("machine-type", std::string(resources::DefaultMachineType), c, ui);
    resources::HalvoEndpoint endpoint = resources::GetHalvoEndpoint(context, "", "");
    Call call{c, ui, context, out, endpoint, machineType};
    runCommand(commandsOfCluster, c.CommandName(), call);
}

}  // namespace commands
