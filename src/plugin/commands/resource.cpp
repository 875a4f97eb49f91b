#include <string>

#include "halvo-api/infrastructure.h"
#include "halvo-api/service_binding.h"
#include "plugin/commands/handler.h"
#include "plugin/commands/utils.h"
#include "plugin/resources/configuration.h"
#include "plugin/resources/halvo.h"
#include "sdk/common/encoding/control_characters.h"

namespace commands {

namespace {

void listDataCenters(cli::Context& c, terminal::UI& ui, resources::HalvoEndpoint& halvo, std::ostream& out) {
    if (JSONRequested(c)) return PrintDocument(halvo.Answer([&] { return halvo.GetDataCenters(); }, DocumentTo(out)), out, ui);
    ui.Say("Getting data center list...");
    auto dataCenters = halvo.GetDataCenters();
    if (!dataCenters) FailWithError(dataCenters.error().text(), ui);
    ui.Ok();
    auto table = ui.Table({"Data Center"});
    for (const std::string& name : *dataCenters) table->Add({name});
    table->Print();
}

void listMachineTypes(cli::Context& c, terminal::UI& ui, resources::HalvoEndpoint& halvo, std::ostream& out) {
    const bool json = JSONRequested(c);
    if (!json) ui.Say("Getting machine types list...");
    if (c.Args().empty()) FailWithUsage(c, ui);
    if (json) {
        return PrintDocument(halvo.Answer([&] { return halvo.GetDataCenterMachineTypes(c.Args().front()); }, DocumentTo(out)), out, ui);
    }
    auto types = halvo.GetDataCenterMachineTypes(c.Args().front());
    if (!types) FailWithError(types.error().text(), ui);
    ui.Ok();
    ui.Say("Machine Types");
    auto table = ui.Table({"Name", "Cores", "Memory", "Network Speed", "OS", "Storage", "Server Type"});
    for (const api::MachineType& t : *types) {
        table->Add({t.Name, t.Cores, t.Memory, t.NetworkSpeed, t.OS, t.Storage, t.ServerType});
    }
    table->Print();
}

void listVLANs(cli::Context& c, terminal::UI& ui, resources::HalvoEndpoint& halvo, std::ostream& out) {
    const bool json = JSONRequested(c);
    if (!json) ui.Say("Getting VLAN list...");
    if (c.Args().empty()) FailWithUsage(c, ui);
    if (json) return PrintDocument(halvo.Answer([&] { return halvo.GetDataCenterVLANs(c.Args().front()); }, DocumentTo(out)), out, ui);
    auto vlans = halvo.GetDataCenterVLANs(c.Args().front());
    if (!vlans) FailWithError(vlans.error().text(), ui);
    ui.Ok();
    auto table = ui.Table({"ID", "Name", "Number", "Type", "Router"});
    for (const api::VLAN& v : *vlans) {
        table->Add({v.ID, v.Properties.Name, v.Properties.VLANNumber, v.Type, v.Properties.PrimaryRouter});
    }
    table->Print();
}

void listSubnets(cli::Context& c, terminal::UI& ui, resources::HalvoEndpoint& halvo, std::ostream& out) {
    if (JSONRequested(c)) return PrintDocument(halvo.Answer([&] { return halvo.GetSubnets(); }, DocumentTo(out)), out, ui);
    ui.Say("Getting subnet list...");
    auto subnets = halvo.GetSubnets();
    if (!subnets) FailWithError(subnets.error().text(), ui);
    ui.Ok();
    auto table = ui.Table({"ID", "Network", "Gateway", "VLAN ID", "Type"});
    for (const api::Subnet& s : *subnets) {
        table->Add({s.ID, s.Properties.DisplayLabel, s.Properties.Gateway, s.VLANID, s.Type});
    }
    table->Print();
}

void bindService(cli::Context& c, terminal::UI& ui, resources::HalvoEndpoint& halvo) {
    ui.Say("Binding service instance to namespace...");
    const auto& args = c.Args();
    if (args.size() < 3) FailWithUsage(c, ui);
    auto binding = halvo.BindServiceToNamespace(args[0], args[1], args[2]);
    if (!binding) FailWithError(binding.error().text(), ui);
    ui.Ok();
    auto text = resources::PrintJSON(*binding);
    if (!text) FailWithError(text.error().text(), ui);
    ui.Say(encoding::EscapeControlCharacters(*text, encoding::LineFeeds::Keep));
}

struct Call {
    cli::Context& c;
    terminal::UI& ui;
    std::ostream& out;
    resources::HalvoEndpoint& halvo;
};

const CommandOf<Call> commandsOfResource[] = {
    {"datacenters", [](Call& x) { listDataCenters(x.c, x.ui, x.halvo, x.out); }},
    {"machine-types", [](Call& x) { listMachineTypes(x.c, x.ui, x.halvo, x.out); }},
    {"vlans", [](Call& x) { listVLANs(x.c, x.ui, x.halvo, x.out); }},
    {"subnets", [](Call& x) { listSubnets(x.c, x.ui, x.halvo, x.out); }},
    {"cluster-service-bind", [](Call& x) { bindService(x.c, x.ui, x.halvo); }},
};

}  // namespace

std::vector<std::string_view> Resource::Commands() { return namesOf(commandsOfResource); }

void Resource::Run(cli::Context& c) {
    AssertConfigured(context, ui);
    resources::HalvoEndpoint halvo = resources::GetHalvoEndpoint(context, "", "");
    Call call{c, ui, out, halvo};
    runCommand(commandsOfResource, c.CommandName(), call);
}

}  // namespace commands
