#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "halvo-api/worker.h"
#include "plugin/commands/handler.h"
#include "plugin/commands/utils.h"
#include "plugin/resources/halvo.h"
#include "sdk/common/encoding/control_characters.h"
#include "sdk/nubira/terminal/color.h"

namespace commands {

namespace {

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char ch) { return std::tolower(ch); });
    return text;
}

// A decimal integer with an optional sign and nothing else around it.
bool parseDecimal(const std::string& text, std::int64_t& value) {
    std::string_view digits = text;
    const bool plus = !digits.empty() && digits.front() == '+';
    if (plus) digits.remove_prefix(1);
    if (digits.empty() || (plus && digits.front() == '-')) return false;
    const char* end = digits.data() + digits.size();
    auto [stop, error] = std::from_chars(digits.data(), end, value);
    return error == std::errc() && stop == end;
}

// The status shown in the worker list; a failed worker with an error
// message points the user to worker-get for the details.
std::string shownStatus(const api::Worker& worker) {
    if (lowerCase(worker.State).find("failed") != std::string::npos && !worker.ErrorMessage.empty()) {
        return worker.Status + ", run `nb pel worker-get " + worker.ID + "` for more info";
    }
    return worker.Status;
}

void listWorkers(cli::Context& c, terminal::UI& ui, resources::HalvoEndpoint& halvo, std::ostream& out) {
    const bool json = JSONRequested(c);
    if (!json) ui.Say("Listing cluster workers...");
    if (c.Args().empty()) FailWithUsage(c, ui);
    if (json) return PrintDocument(halvo.Answer([&] { return halvo.GetClusterWorkers(c.Args().back()); }, DocumentTo(out)), out, ui);
    // As the cluster list: only the table's cells are kept, and the table is
    // printed once the whole list has been read.
    auto table = ui.Table({"ID", "Public IP", "Private IP", "Machine Type", "State", "Status"});
    const Status listed = halvo.GetClusterWorkers(
        c.Args().back(),
        [&table](const api::Worker& worker) {
            table->Add({orDash(worker.ID), orDash(worker.PublicIP), orDash(worker.PrivateIP),
                        orDash(worker.MachineType), orDash(worker.State), orDash(shownStatus(worker))});
        },
        json::only(&api::Worker::ID, &api::Worker::PublicIP, &api::Worker::PrivateIP, &api::Worker::MachineType,
                   &api::Worker::State, &api::Worker::Status, &api::Worker::ErrorMessage));
    if (!listed) FailWithError(listed.error().text(), ui);
    ui.Ok();
    table->Print();
}

void addWorkers(cli::Context& c, terminal::UI& ui, resources::HalvoEndpoint& halvo) {
    ui.Say("Adding cluster workers...");
    const auto& args = c.Args();
    std::int64_t count = 0;
    if (args.size() < 2 || !parseDecimal(args.back(), count)) FailWithUsage(c, ui);
    if (auto added = halvo.AddClusterWorkers(args[args.size() - 2], count); !added) {
        FailWithError(added.error().text(), ui);
    }
    ui.Ok();
}

void showWorker(cli::Context& c, terminal::UI& ui, resources::HalvoEndpoint& halvo, std::ostream& out) {
    if (c.Args().empty()) FailWithError("Worker ID is required", ui);
    const std::string& id = c.Args().front();
    if (JSONRequested(c)) return PrintDocument(halvo.Answer([&] { return halvo.GetWorker(id); }, DocumentTo(out)), out, ui);
    ui.Say("Retrieving worker " + terminal::EntityNameColor(id) + "...");
    auto worker = halvo.GetWorker(id);
    if (!worker) FailWithError(worker.error().text(), ui);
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
void updateWorkers(cli::Context& c, terminal::UI& ui,
                   const std::function<Status(const std::string& cluster, const std::string& worker)>& update) {
    const auto& args = c.Args();
    if (args.size() < 2) FailWithUsage(c, ui);
    const std::string& cluster = args.front();
    const std::vector<std::string> ids(args.begin() + 1, args.end());

    std::string question = ids.size() == 1 ? "Update worker? [" : "Update workers? [";
    for (std::size_t i = 0; i < ids.size(); ++i) question += (i ? " " : "") + encoding::EscapeControlCharacters(ids[i]);
    ConfirmOperation(question + "]", c, ui);

    for (const std::string& id : ids) {
        ui.Say("Updating " + encoding::EscapeControlCharacters(id) + "...");
        if (Status done = update(cluster, id); !done) FailWithError(done.error().text(), ui);
        ui.Ok();
    }
}

struct Call {
    cli::Context& c;
    terminal::UI& ui;
    std::ostream& out;
    resources::HalvoEndpoint& halvo;
};

const CommandOf<Call> commandsOfWorker[] = {
    {"workers", [](Call& x) { listWorkers(x.c, x.ui, x.halvo, x.out); }},
    {"worker-add", [](Call& x) { addWorkers(x.c, x.ui, x.halvo); }},
    {"worker-get", [](Call& x) { showWorker(x.c, x.ui, x.halvo, x.out); }},
    {"worker-rm",
     [](Call& x) {
         updateWorkers(x.c, x.ui, [&x](const std::string& cluster, const std::string& id) {
             return x.halvo.RemoveClusterWorker(cluster, id);
         });
     }},
    {"worker-reboot",
     [](Call& x) {
         const char* action = GetFlag("hard", x.c) ? "power_cycle" : "os_reboot";
         updateWorkers(x.c, x.ui, [&x, action](const std::string& cluster, const std::string& id) {
             return x.halvo.UpdateClusterWorker(cluster, id, api::Command{.Action = action});
         });
     }},
    {"worker-reload",
     [](Call& x) {
         updateWorkers(x.c, x.ui, [&x](const std::string& cluster, const std::string& id) {
             return x.halvo.UpdateClusterWorker(cluster, id, api::Command{.Action = "reload"});
         });
     }},
};

}  // namespace

std::vector<std::string_view> Worker::Commands() { return namesOf(commandsOfWorker); }

void Worker::Run(cli::Context& c) {
    AssertConfigured(context, ui);
    resources::HalvoEndpoint halvo = resources::GetHalvoEndpoint(context, "", "");
    Call call{c, ui, out, halvo};
    runCommand(commandsOfWorker, c.CommandName(), call);
}

}  // namespace commands
