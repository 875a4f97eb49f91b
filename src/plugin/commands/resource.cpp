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

void listDataCenters(cli::Context&, terminal::UI& ui, resources::HalvoEndpoint& halvo) {
    ui.Say("Getting data center list...");
    auto dataCenters = halvo.GetDataCenters();
    if (!dataCenters) FailWithError(dataCenters.error().text(), ui);
    ui.Ok();
    auto table = ui.Table({"Data Center"});
    for (const std::string& name : *dataCenters) table->Add({name});
    table->Print();
}

void listMachineTypes(cli::Context& c, terminal::UI& ui, resources::HalvoEndpoint& halvo) {
    ui.Say("Getting machine types list...");
    if (c.Args().empty()) FailWithUsage(c, ui);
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

void listVLANs(cli::Context& c, terminal::UI& ui, resources::HalvoEndpoint& halvo) {
    ui.Say("Getting VLAN list...");
    if (c.Args().empty()) FailWithUsage(c, ui);
    auto vlans = halvo.GetDataCenterVLANs(c.Args().front());
    if (!vlans) FailWithError(vlans.error().text(), ui);
    ui.Ok();
    auto table = ui.Table({"ID", "Name", "Number", "Type", "Router"});
    for (const api::VLAN& v : *vlans) {
        table->Add({v.ID, v.Properties.Name, v.Properties.VLANNumber, v.Type, v.Properties.PrimaryRouter});
    }
    table->Print();
}

void listSubnets(cli::Context&, terminal::UI& ui, resources::HalvoEndpoint& halvo) {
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

}  // namespace

void Resource::Run(cli::Context& c) {
    AssertConfigured(context, ui);
    resources::HalvoEndpoint halvo = resources::GetHalvoEndpoint(context, "", "");
    const std::string& command = c.CommandName();
    if (command == "datacenters") {
        listDataCenters(c, ui, halvo);
    } else if (command == "machine-types") {
        listMachineTypes(c, ui, halvo);
    } else if (command == "vlans") {
        listVLANs(c, ui, halvo);
    } else if (command == "subnets") {
        listSubnets(c, ui, halvo);
    } else if (command == "cluster-service-bind") {
        bindService(c, ui, halvo);
    }
}

}  // namespace commands
