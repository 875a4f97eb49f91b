#include <string>

#include "halvo-api/infrastructure.h"
#include "halvo-api/service_binding.h"
#include "plugin/commands/command.h"
#include "plugin/commands/services.h"
#include "plugin/commands/utils.h"
#include "plugin/session/configuration.h"
#include "plugin/session/halvo.h"
#include "sdk/common/encoding/control_characters.h"

namespace commands {

namespace {

void listDataCenters(cli::Context& c, Services& services) {
    terminal::UI& ui = services.ui;
    std::ostream& out = services.out;
    session::HalvoEndpoint halvo = ConfiguredSession(services);
    if (c.Bool(JSONFlag)) return PrintDocument(halvo.Answer([&] { return halvo.GetDataCenters(); }, DocumentTo(out)), out, ui);
    ui.Say("Getting data center list...");
    auto dataCenters = halvo.GetDataCenters();
    if (!dataCenters) FailWithError(dataCenters.error(), ui);
    ui.Ok();
    auto table = ui.Table({"Data Center"});
    for (const std::string& name : *dataCenters) table->Add({name});
    table->Print();
}

void listMachineTypes(cli::Context& c, Services& services) {
    terminal::UI& ui = services.ui;
    std::ostream& out = services.out;
    session::HalvoEndpoint halvo = ConfiguredSession(services);
    const bool json = c.Bool(JSONFlag);
    if (!json) ui.Say("Getting machine types list...");
    if (c.Args().empty()) FailWithUsage(c, ui);
    if (json) {
        return PrintDocument(halvo.Answer([&] { return halvo.GetDataCenterMachineTypes(c.Args().front()); }, DocumentTo(out)), out, ui);
    }
    auto types = halvo.GetDataCenterMachineTypes(c.Args().front());
    if (!types) FailWithError(types.error(), ui);
    ui.Ok();
    ui.Say("Machine Types");
    auto table = ui.Table({"Name", "Cores", "Memory", "Network Speed", "OS", "Storage", "Server Type"});
    for (const api::MachineType& t : *types) {
        table->Add({t.Name, t.Cores, t.Memory, t.NetworkSpeed, t.OS, t.Storage, t.ServerType});
    }
    table->Print();
}

void listVLANs(cli::Context& c, Services& services) {
    terminal::UI& ui = services.ui;
    std::ostream& out = services.out;
    session::HalvoEndpoint halvo = ConfiguredSession(services);
    const bool json = c.Bool(JSONFlag);
    if (!json) ui.Say("Getting VLAN list...");
    if (c.Args().empty()) FailWithUsage(c, ui);
    if (json) return PrintDocument(halvo.Answer([&] { return halvo.GetDataCenterVLANs(c.Args().front()); }, DocumentTo(out)), out, ui);
    auto vlans = halvo.GetDataCenterVLANs(c.Args().front());
    if (!vlans) FailWithError(vlans.error(), ui);
    ui.Ok();
    auto table = ui.Table({"ID", "Name", "Number", "Type", "Router"});
    for (const api::VLAN& v : *vlans) {
        table->Add({v.ID, v.Properties.Name, v.Properties.VLANNumber, v.Type, v.Properties.PrimaryRouter});
    }
    table->Print();
}

void listSubnets(cli::Context& c, Services& services) {
    terminal::UI& ui = services.ui;
    std::ostream& out = services.out;
    session::HalvoEndpoint halvo = ConfiguredSession(services);
    if (c.Bool(JSONFlag)) return PrintDocument(halvo.Answer([&] { return halvo.GetSubnets(); }, DocumentTo(out)), out, ui);
    ui.Say("Getting subnet list...");
    auto subnets = halvo.GetSubnets();
    if (!subnets) FailWithError(subnets.error(), ui);
    ui.Ok();
    auto table = ui.Table({"ID", "Network", "Gateway", "VLAN ID", "Type"});
    for (const api::Subnet& s : *subnets) {
        table->Add({s.ID, s.Properties.DisplayLabel, s.Properties.Gateway, s.VLANID, s.Type});
    }
    table->Print();
}

void bindService(cli::Context& c, Services& services) {
    terminal::UI& ui = services.ui;
    session::HalvoEndpoint halvo = ConfiguredSession(services);
    ui.Say("Binding service instance to namespace...");
    const auto& args = c.Args();
    if (args.size() < 3) FailWithUsage(c, ui);
    auto binding = halvo.BindServiceToNamespace(args[0], args[1], args[2]);
    if (!binding) FailWithError(binding.error(), ui);
    ui.Ok();
    ui.Say(encoding::EscapeControlCharacters(session::PrintJSON(*binding), encoding::LineFeeds::Keep));
}

const Command Commands[] = {
    {"cluster-service-bind", "nb pel cluster-service-bind <cluster ID> <namespace> <service instance name or ID>",
     "Bind a Nubira service to a Kubernetes namespace", {}, bindService, Needs::Login, ClusterAndTwoNames},
    {"datacenters", "nb pel datacenters", "List data centers", {JSONFlag}, listDataCenters, Needs::Login, NoArguments,
     Writes::MessagesOrJSON},
    {"machine-types", "nb pel machine-types <datacenter>", "List data center machine types", {JSONFlag},
     listMachineTypes, Needs::Login, OneName, Writes::MessagesOrJSON},
    {"subnets", "nubira pel subnets", "List of existing subnets in a provided Tavrix account", {JSONFlag}, listSubnets,
     Needs::Login, NoArguments, Writes::MessagesOrJSON},
    {"vlans", "nubira pel vlans <datacenter>", "List of valid VLANs for given datacenter", {JSONFlag}, listVLANs,
     Needs::Login, OneName, Writes::MessagesOrJSON},
};

}  // namespace

std::span<const Command> ResourceCommands() { return Commands; }

}  // namespace commands
