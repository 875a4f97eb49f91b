/*
 * Carries out the commands that list, show, add, reboot, reload and remove the workers of a
 * cluster. A handler sets up a session, reads flags and arguments, calls the service and reports
 * through the UI; the Fail helpers end the command, and the lines after them rely on that. Reboot,
 * reload and removal share one routine, which is given the service call and the state to wait for.
 * Commands that change something read the wait flags before sending anything and start polling
 * once their calls have succeeded. The table at the end ties names, flags and handlers together.
 */
#include <optional>
#include <cstdint>
#include <string>
#include <vector>

#include "halvo-api/worker.h"
#include "plugin/commands/command.h"
#include "plugin/commands/output.h"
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

// Reboot, reload and removal each have their own -f, because the help text differs. A command must
// list the same flag that it passes to updateWorkers.
constexpr cli::Flag ForceReboot = cli::SwitchFlag("f", "Force worker reboot, no user prompt");
constexpr cli::Flag HardReboot = cli::SwitchFlag("hard", "Perform a hard reboot");
constexpr cli::Flag ForceReload = cli::SwitchFlag("f", "Force worker reload, no user prompt");
constexpr cli::Flag ForceRemoval = cli::SwitchFlag("f", "Force worker removal, no user prompt");

// The status shown in the worker list; a failed worker with an error
// message points the user to worker-get for the details.
std::string shownStatus(const api::Worker& worker) {
    // The state is matched in any letter case and anywhere in the word, so provision_failed
    // counts. A worker w2 in that state with status "Failed" and an error message is shown as
    // "Failed, run `nb pel worker-get w2` for more info"; without a message the plain status
    // stays, as there would be no details to find.
    if (encoding::LowerCase(worker.State).find("failed") != std::string::npos && !worker.ErrorMessage.empty()) {
        return worker.Status + ", run `nb pel worker-get " + worker.ID + "` for more info";
    }
    return worker.Status;
}

void listWorkers(cli::Context& c, Services& services) {
    terminal::UI& ui = services.ui;
    session::HalvoEndpoint halvo = ConfiguredSession(services);
    const bool document = services.output.Document();
    // The progress text is left out when a document is asked for.
    if (!document) ui.Say("Listing cluster workers...");
    if (c.Args().empty()) FailWithUsage(c, ui);
    if (document) return PrintRecordsDocument(services, halvo, [&] { return halvo.GetClusterWorkers(c.Args().back()); });
    if (services.output.format == Format::Name) {
        // The IDs are collected while the list is read and printed after it has succeeded, so a
        // listing that breaks off halfway ends with the error and no partial names. Only the ID
        // field is requested, as nothing else is used.
        NameLines names;
        const Status listed = halvo.GetClusterWorkers(
            c.Args().back(), [&names](const api::Worker& worker) { names.Add(worker.ID); }, json::Only(&api::Worker::ID));
        if (!listed) FailWithError(listed.error(), ui);
        ui.Ok();
        return names.Print(services.out);
    }
    // As the cluster list: only the table's cells are kept, and the table is
    // printed once the whole list has been read.
    const bool wide = services.output.format == Format::Wide;
    auto table = wide ? RecordsTable(services, {"ID", "Public IP", "Private IP", "Machine Type", "State", "Status",
                                                "Public VLAN", "Private VLAN", "Version"})
                      : RecordsTable(services, {"ID", "Public IP", "Private IP", "Machine Type", "State", "Status"});
    // These fields must cover whatever the row callback reads. ErrorMessage has no column, but
    // shownStatus needs it: without it a failed worker would lose its pointer to worker-get.
    const json::FieldSet<api::Worker> shown =
        wide ? json::Only(&api::Worker::ID, &api::Worker::PublicIP, &api::Worker::PrivateIP, &api::Worker::MachineType,
                          &api::Worker::State, &api::Worker::Status, &api::Worker::ErrorMessage,
                          &api::Worker::PublicVlan, &api::Worker::PrivateVlan, &api::Worker::KubeVersion)
             : json::Only(&api::Worker::ID, &api::Worker::PublicIP, &api::Worker::PrivateIP, &api::Worker::MachineType,
                          &api::Worker::State, &api::Worker::Status, &api::Worker::ErrorMessage);
    // Must equal the number of headings chosen above, nine for wide and six otherwise.
    const std::size_t columns = wide ? 9 : 6;
    const Status listed = halvo.GetClusterWorkers(
        c.Args().back(),
        [&table, columns](const api::Worker& worker) {
            // The cells are views, so the composed status is held in a named local that lives
            // until the row has been added.
            const std::string status = shownStatus(worker);
            const std::string_view cells[] = {OrDash(worker.ID),          OrDash(worker.PublicIP),
                                              OrDash(worker.PrivateIP),   OrDash(worker.MachineType),
                                              OrDash(worker.State),       OrDash(status),
                                              OrDash(worker.PublicVlan),  OrDash(worker.PrivateVlan),
                                              OrDash(worker.KubeVersion)};
            // The array holds nine cells in the order of the wide headings, and the span cuts it
            // to the table's width. The three wide columns therefore have to stay last: with six
            // columns, the VLANs and the version drop off.
            table->Add(std::span(cells, columns));
        },
        shown);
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
    // The cluster is the argument before the count: for "c1 3" that is index 0. The size check
    // above keeps the index from going below zero.
    const std::string& cluster = args[args.size() - 2];
    if (auto added = halvo.AddClusterWorkers(cluster, count); !added) FailWithError(added.error(), ui);
    ui.Ok();
    // No workers are named, since Ready already asks for every worker of the cluster, the new ones
    // included.
    if (waiting.wait) WaitUntilSettled(services, halvo, {cluster, WaitGoal::Ready, {}}, waiting.timeout, waiting.json);
}

void showWorker(cli::Context& c, Services& services) {
    terminal::UI& ui = services.ui;
    session::HalvoEndpoint halvo = ConfiguredSession(services);
    if (c.Args().empty()) FailWithError("Worker ID is required", ui);
    const std::string& id = c.Args().front();
    // Comes before the progress text, so that a document is not mixed with it.
    if (services.output.Document()) return PrintRecordsDocument(services, halvo, [&] { return halvo.GetWorker(id); });
    ui.Say("Retrieving worker " + terminal::EntityNameColor(id) + "...");
    auto worker = halvo.GetWorker(id);
    if (!worker) FailWithError(worker.error(), ui);
    ui.Ok();
    if (services.output.format == Format::Name) return PrintName(services, worker->ID);
    // The tabs line the values up at column 16 with tab stops of eight: "Status:" has 7 characters
    // and needs two, while "Version:" has 8 and "Private VLAN:" 13, which need one.
    RecordDetail(services, "ID:", "\t\t", worker->ID);
    RecordDetail(services, "State:", "\t\t", worker->State);
    RecordDetail(services, "Status:", "\t\t", worker->Status);
    RecordDetail(services, "Private VLAN:", "\t", worker->PrivateVlan);
    RecordDetail(services, "Public VLAN:", "\t", worker->PublicVlan);
    RecordDetail(services, "Private IP:", "\t", worker->PrivateIP);
    RecordDetail(services, "Public IP:", "\t", worker->PublicIP);
    if (services.output.format == Format::Wide) {
        RecordDetail(services, "Machine Type:", "\t", worker->MachineType);
        RecordDetail(services, "Version:", "\t", worker->KubeVersion);
    }
    if (!worker->ErrorMessage.empty()) RecordDetail(services, "Details:", "\t", worker->ErrorMessage);
}

// worker-rm, worker-reboot and worker-reload: one confirmation for the list,
// then one call per worker; the first failure ends the command.
using WorkerUpdate = Status (*)(session::HalvoEndpoint& halvo, const std::string& cluster, const std::string& worker,
                                bool hard);

// The checks run from cheap to final: flags, argument count, confirmation, then the calls, so a
// mistyped flag is reported before the user is asked anything. hard reaches every update function,
// but only rebootWorker looks at it.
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
    // The IDs come straight from the command line, so control characters are escaped before they
    // reach the terminal. For w1 and w2 the prompt begins "Update workers? [w1 w2]".
    for (std::size_t i = 0; i < ids.size(); ++i) question += (i ? " " : "") + encoding::EscapeControlCharacters(ids[i]);
    ConfirmOperation(question + "]", force, c, ui);

    for (const std::string& id : ids) {
        ui.Say("Updating " + encoding::EscapeControlCharacters(id) + "...");
        // Workers before the failing one have already been changed and stay so. The command ends
        // here, so the later ones are not touched and no wait begins.
        if (Status done = update(halvo, cluster, id, hard); !done) FailWithError(done.error(), ui);
        ui.Ok();
    }
    // The wait covers the whole list at once, after all calls have been accepted, not one worker
    // after another.
    if (waiting.wait) WaitUntilSettled(services, halvo, {cluster, settled, ids}, waiting.timeout, waiting.json);
}

// The unnamed bool is there to match WorkerUpdate; removal has no hard variant.
Status removeWorker(session::HalvoEndpoint& halvo, const std::string& cluster, const std::string& id, bool) {
    return halvo.RemoveClusterWorker(cluster, id);
}

// A hard reboot differs from a normal one only in the action sent, power_cycle in place of
// os_reboot.
Status rebootWorker(session::HalvoEndpoint& halvo, const std::string& cluster, const std::string& id, bool hard) {
    return halvo.UpdateClusterWorker(cluster, id, api::Command{.Action = hard ? "power_cycle" : "os_reboot"});
}

Status reloadWorker(session::HalvoEndpoint& halvo, const std::string& cluster, const std::string& id, bool) {
    return halvo.UpdateClusterWorker(cluster, id, api::Command{.Action = "reload"});
}

const Command Commands[] = {
    {"worker-add", "nb pel worker-add <cluster name or id> <number to add>", "Add a worker node to a cluster",
     {WaitFlag, TimeoutFlag, WaitJSONFlag}, addWorkers, Needs::Login, ClusterAndNumber, Writes::MessagesOrJSON},
    {"worker-get", "nb pel worker-get <id of worker>", "Get a worker node", {JSONFlag, OutputFlag, OutputShortFlag, NoHeadersFlag}, showWorker, Needs::Login,
     OneName, Writes::RecordsInFormat},
    {"worker-reboot", "nb pel worker-reboot <cluster name or id> [worker1 worker2 ..]",
     "Reboot worker node for a cluster", {ForceReboot, HardReboot, WaitFlag, TimeoutFlag, WaitJSONFlag},
     [](cli::Context& c, Services& services) {
         // The one place where --hard is read; the other two commands leave it at false.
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
         // Removal waits for the workers to leave the list, where reboot and reload wait for them
         // to be Ready again.
         updateWorkers(c, services, ForceRemoval, removeWorker, WaitGoal::WorkersGone);
     },
     Needs::Login, ClusterAndList, Writes::MessagesOrJSON},
    {"workers", "nb pel workers <cluster name or id>", "List worker nodes for a cluster", {JSONFlag, OutputFlag, OutputShortFlag, NoHeadersFlag}, listWorkers,
     Needs::Login, OneCluster, Writes::RecordsInFormat},
};

}  // namespace

// The table has static storage, so the span stays valid for as long as the program runs.
std::span<const Command> WorkerCommands() { return Commands; }

}  // namespace commands
