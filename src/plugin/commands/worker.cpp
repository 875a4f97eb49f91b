#include <optional>
#include <cstdint>
#include <string>
#include <vector>

#include "halvo-api/worker.h"
#include "plugin/commands/command.h"
#include "plugin/commands/services.h"
#include "plugin/commands/utils.h"
#include "plugin/commands/wait.h"
#include "plugin/session/halvo.h"
#include "sdk/common/encoding/control_characters.h"
#include "sdk/common/encoding/integers.h"
#include "sdk/common/encoding/lower_case.h"
#include "sdk/nubira/terminal/color.h"

namespace commands {

namespace {

constexpr cli::Flag ForceReboot = cli::SwitchFlag("f", "Force worker reboot, no user prompt");
constexpr cli::Flag HardReboot = cli::SwitchFlag("hard", "Perform a hard reboot");
constexpr cli::Flag ForceReload = cli::SwitchFlag("f", "Force worker reload, no user prompt");
constexpr cli::Flag ForceRemoval = cli::SwitchFlag("f", "Force worker removal, no user prompt");

// The status shown in the worker list; a failed worker with an error
// message points the user to worker-get for the details.
std::string shownStatus(const api::Worker& worker) {
    if (encoding::LowerCase(worker.State).find("failed") != std::string::npos && !worker.ErrorMessage.empty()) {
        return worker.Status + ", run `nb pel worker-get " + worker.ID + "` for more info";
    }
    return worker.Status;
}

void listWorkers(cli::Context& c, Services& services) {
    terminal::UI& ui = services.ui;
    std::ostream& out = services.out;
    session::HalvoEndpoint halvo = ConfiguredSession(services);
    const bool json = c.Bool(JSONFlag);
    if (!json) ui.Say("Listing cluster workers...");
    if (c.Args().empty()) FailWithUsage(c, ui);
    if (json) return PrintDocument(halvo.Answer([&] { return halvo.GetClusterWorkers(c.Args().back()); }, DocumentTo(out)), out, ui);
    // As the cluster list: only the table's cells are kept, and the table is
    // printed once the whole list has been read.
    auto table = ui.Table({"ID", "Public IP", "Private IP", "Machine Type", "State", "Status"});
    const Status listed = halvo.GetClusterWorkers(
        c.Args().back(),
        [&table](const api::Worker& worker) {
            table->Add({OrDash(worker.ID), OrDash(worker.PublicIP), OrDash(worker.PrivateIP),
                        OrDash(worker.MachineType), OrDash(worker.State), OrDash(shownStatus(worker))});
        },
        json::Only(&api::Worker::ID, &api::Worker::PublicIP, &api::Worker::PrivateIP, &api::Worker::MachineType,
                   &api::Worker::State, &api::Worker::Status, &api::Worker::ErrorMessage));
    if (!listed) FailWithError(listed.error(), ui);
    ui.Ok();
    table->Print();
}

void addWorkers(cli::Context& c, Services& services) {
    terminal::UI& ui = services.ui;
    session::HalvoEndpoint halvo = ConfiguredSession(services);
    const WaitOptions waiting = ReadWaitOptions(c, ui);
    const auto& args = c.Args();
    if (args.size() < 2) FailWithUsage(c, ui);
    const std::int64_t count = ReadCount(args.back(), "the number of workers", c, ui);
    ui.Say("Adding cluster workers...");
    const std::string& cluster = args[args.size() - 2];
    if (auto added = halvo.AddClusterWorkers(cluster, count); !added) FailWithError(added.error(), ui);
    ui.Ok();
    if (waiting.wait) WaitUntilSettled(services, halvo, {cluster, WaitGoal::Ready, {}}, waiting.timeout, waiting.json);
}

void showWorker(cli::Context& c, Services& services) {
    terminal::UI& ui = services.ui;
    std::ostream& out = services.out;
    session::HalvoEndpoint halvo = ConfiguredSession(services);
    if (c.Args().empty()) FailWithError("Worker ID is required", ui);
    const std::string& id = c.Args().front();
    if (c.Bool(JSONFlag)) return PrintDocument(halvo.Answer([&] { return halvo.GetWorker(id); }, DocumentTo(out)), out, ui);
    ui.Say("Retrieving worker " + terminal::EntityNameColor(id) + "...");
    auto worker = halvo.GetWorker(id);
    if (!worker) FailWithError(worker.error(), ui);
    ui.Ok();
    SayDetail(ui, "ID:", "\t\t", worker->ID);
    SayDetail(ui, "State:", "\t\t", worker->State);
    SayDetail(ui, "Status:", "\t\t", worker->Status);
    SayDetail(ui, "Private VLAN:", "\t", worker->PrivateVlan);
    SayDetail(ui, "Public VLAN:", "\t", worker->PublicVlan);
    SayDetail(ui, "Private IP:", "\t", worker->PrivateIP);
    SayDetail(ui, "Public IP:", "\t", worker->PublicIP);
    if (!worker->ErrorMessage.empty()) SayDetail(ui, "Details:", "\t", worker->ErrorMessage);
}

// worker-rm, worker-reboot and worker-reload: one confirmation for the list,
// then one call per worker; the first failure ends the command.
using WorkerUpdate = Status (*)(session::HalvoEndpoint& halvo, const std::string& cluster, const std::string& worker,
                                bool hard);

void updateWorkers(cli::Context& c, Services& services, const cli::Flag& force, WorkerUpdate update, WaitGoal settled,
                   bool hard = false) {
    terminal::UI& ui = services.ui;
    session::HalvoEndpoint halvo = ConfiguredSession(services);
    const WaitOptions waiting = ReadWaitOptions(c, ui);
    const auto& args = c.Args();
    if (args.size() < 2) FailWithUsage(c, ui);
    const std::string& cluster = args.front();
    const std::vector<std::string> ids(args.begin() + 1, args.end());

    std::string question = ids.size() == 1 ? "Update worker? [" : "Update workers? [";
    for (std::size_t i = 0; i < ids.size(); ++i) question += (i ? " " : "") + encoding::EscapeControlCharacters(ids[i]);
    ConfirmOperation(question + "]", force, c, ui);

    for (const std::string& id : ids) {
        ui.Say("Updating " + encoding::EscapeControlCharacters(id) + "...");
        if (Status done = update(halvo, cluster, id, hard); !done) FailWithError(done.error(), ui);
        ui.Ok();
    }
    if (waiting.wait) WaitUntilSettled(services, halvo, {cluster, settled, ids}, waiting.timeout, waiting.json);
}

Status removeWorker(session::HalvoEndpoint& halvo, const std::string& cluster, const std::string& id, bool) {
    return halvo.RemoveClusterWorker(cluster, id);
}

Status rebootWorker(session::HalvoEndpoint& halvo, const std::string& cluster, const std::string& id, bool hard) {
    return halvo.UpdateClusterWorker(cluster, id, api::Command{.Action = hard ? "power_cycle" : "os_reboot"});
}

Status reloadWorker(session::HalvoEndpoint& halvo, const std::string& cluster, const std::string& id, bool) {
    return halvo.UpdateClusterWorker(cluster, id, api::Command{.Action = "reload"});
}

const Command Commands[] = {
    {"worker-add", "nb pel worker-add <cluster name or id> <number to add>", "Add a worker node to a cluster",
     {WaitFlag, TimeoutFlag, WaitJSONFlag}, addWorkers, Needs::Login, ClusterAndNumber, Writes::MessagesOrJSON},
    {"worker-get", "nb pel worker-get <id of worker>", "Get a worker node", {JSONFlag}, showWorker, Needs::Login, OneName,
     Writes::MessagesOrJSON},
    {"worker-reboot", "nb pel worker-reboot <cluster name or id> [worker1 worker2 ..]",
     "Reboot worker node for a cluster", {ForceReboot, HardReboot, WaitFlag, TimeoutFlag, WaitJSONFlag},
     [](cli::Context& c, Services& services) {
         updateWorkers(c, services, ForceReboot, rebootWorker, WaitGoal::WorkersReady, c.Bool(HardReboot));
     },
     Needs::Login, ClusterAndList, Writes::MessagesOrJSON},
    {"worker-reload", "nb pel worker-reload <cluster name or id> [worker1 worker2 ..]",
     "Reload worker node for a cluster", {ForceReload, WaitFlag, TimeoutFlag, WaitJSONFlag},
     [](cli::Context& c, Services& services) {
         updateWorkers(c, services, ForceReload, reloadWorker, WaitGoal::WorkersReady);
     },
     Needs::Login, ClusterAndList, Writes::MessagesOrJSON},
    {"worker-rm",
     "nb pel worker-rm <cluster name or id> [worker1 worker2 ..].  If you don't type in a list of worker ids all the "
     "workers will be deleted.",
     "Remove worker for a given cluster", {ForceRemoval, WaitFlag, TimeoutFlag, WaitJSONFlag},
     [](cli::Context& c, Services& services) {
         updateWorkers(c, services, ForceRemoval, removeWorker, WaitGoal::WorkersGone);
     },
     Needs::Login, ClusterAndList, Writes::MessagesOrJSON},
    {"workers", "nb pel workers <cluster name or id>", "List worker nodes for a cluster", {JSONFlag}, listWorkers, Needs::Login,
     OneCluster, Writes::MessagesOrJSON},
};

}  // namespace

std::span<const Command> WorkerCommands() { return Commands; }

}  // namespace commands
