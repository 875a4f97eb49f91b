/*
 * Runs the commands that list data centers, machine types, VLANs and subnets, and the one that
 * binds a service instance to a namespace. A list command opens a session, then either hands its
 * request to PrintRecordsDocument or announces itself, fetches, stops on an error, says OK and
 * prints names or a table. Progress words go through services.ui, while bare names go to
 * services.out. The table of rows near the end ties each command word to its function, and
 * ResourceCommands gives that table out.
 */
#include <span>
#include <string>
#include <vector>

#include "halvo-api/infrastructure.h"
#include "halvo-api/service_binding.h"
#include "plugin/commands/command.h"
#include "plugin/commands/output.h"
#include "plugin/commands/services.h"
#include "plugin/commands/utils.h"
#include "plugin/session/configuration.h"
#include "plugin/session/halvo.h"
#include "sdk/common/encoding/control_characters.h"

namespace commands {

namespace {

// nameOf picks the field that stands for a record, so one helper serves types with different
// fields. All the names are collected first and written by one Print at the end.
template <class Record, class NameOf>
void printNames(const Services& services, const std::vector<Record>& records, NameOf nameOf) {
    NameLines names;
    for (const Record& record : records) names.Add(nameOf(record));
    names.Print(services.out);
}

void listDataCenters(cli::Context&, Services& services) {
    terminal::UI& ui = services.ui;
    session::HalvoEndpoint halvo = ConfiguredSession(services);
    // This comes before the first Say, so a document run gets no progress words from here. The
    // request is passed as a lambda that refers to the local halvo, so it has to run before this
    // function returns.
    if (services.output.Document()) return PrintRecordsDocument(services, halvo, [&] { return halvo.GetDataCenters(); });
    ui.Say("Getting data center list...");
    auto dataCenters = halvo.GetDataCenters();
    // FailWithError does not return, so dataCenters holds a value from here on and may be
    // dereferenced.
    if (!dataCenters) FailWithError(dataCenters.error(), ui);
    ui.Ok();
    if (services.output.format == Format::Name) return printNames(services, *dataCenters, [](const std::string& name) { return name; });
    auto table = RecordsTable(services, {"Data Center"});
    for (const std::string& name : *dataCenters) table->Add({name});
    table->Print();
}

void listMachineTypes(cli::Context& c, Services& services) {
    terminal::UI& ui = services.ui;
    session::HalvoEndpoint halvo = ConfiguredSession(services);
    const bool document = services.output.Document();
    if (!document) ui.Say("Getting machine types list...");
    // Both uses of front() below need an argument, so this check has to stay ahead of them. It
    // comes after the announcement: without a data center the user sees "Getting machine types
    // list...", then FAILED and the help, and no request is sent.
    if (c.Args().empty()) FailWithUsage(c, ui);
    if (document) {
        return PrintRecordsDocument(services, halvo, [&] { return halvo.GetDataCenterMachineTypes(c.Args().front()); });
    }
    auto types = halvo.GetDataCenterMachineTypes(c.Args().front());
    if (!types) FailWithError(types.error(), ui);
    ui.Ok();
    if (services.output.format == Format::Name) return printNames(services, *types, [](const api::MachineType& t) { return t.Name; });
    ui.Say("Machine Types");
    // The table shows every field already: wide is the same.
    auto table = RecordsTable(services, {"Name", "Cores", "Memory", "Network Speed", "OS", "Storage", "Server Type"});
    for (const api::MachineType& t : *types) {
        table->Add({t.Name, t.Cores, t.Memory, t.NetworkSpeed, t.OS, t.Storage, t.ServerType});
    }
    table->Print();
}

void listVLANs(cli::Context& c, Services& services) {
    terminal::UI& ui = services.ui;
    session::HalvoEndpoint halvo = ConfiguredSession(services);
    const bool document = services.output.Document();
    if (!document) ui.Say("Getting VLAN list...");
    // The same order as in listMachineTypes: announce, check the argument, then send the request.
    if (c.Args().empty()) FailWithUsage(c, ui);
    if (document) return PrintRecordsDocument(services, halvo, [&] { return halvo.GetDataCenterVLANs(c.Args().front()); });
    auto vlans = halvo.GetDataCenterVLANs(c.Args().front());
    if (!vlans) FailWithError(vlans.error(), ui);
    ui.Ok();
    // A VLAN is named by its ID where a cluster is created with it.
    if (services.output.format == Format::Name) return printNames(services, *vlans, [](const api::VLAN& v) { return v.ID; });
    const bool wide = services.output.format == Format::Wide;
    // Wide output adds the Note column. The headings here and the count handed to span below must
    // change together.
    auto table = wide ? RecordsTable(services, {"ID", "Name", "Number", "Type", "Router", "Note"})
                      : RecordsTable(services, {"ID", "Name", "Number", "Type", "Router"});
    for (const api::VLAN& v : *vlans) {
        // The array holds all six cells in either format, and the narrow table takes the first
        // five. Note therefore has to stay last: a new cell that belongs in both tables goes
        // before it. The cells are views into the record, which outlives this turn of the loop.
        const std::string_view cells[] = {v.ID, v.Properties.Name, v.Properties.VLANNumber, v.Type,
                                          v.Properties.PrimaryRouter, v.Properties.Note};
        table->Add(std::span(cells, wide ? 6 : 5));
    }
    table->Print();
}

void listSubnets(cli::Context&, Services& services) {
    terminal::UI& ui = services.ui;
    session::HalvoEndpoint halvo = ConfiguredSession(services);
    if (services.output.Document()) return PrintRecordsDocument(services, halvo, [&] { return halvo.GetSubnets(); });
    ui.Say("Getting subnet list...");
    auto subnets = halvo.GetSubnets();
    if (!subnets) FailWithError(subnets.error(), ui);
    ui.Ok();
    // A subnet is named by its ID where it is added to a cluster.
    if (services.output.format == Format::Name) return printNames(services, *subnets, [](const api::Subnet& s) { return s.ID; });
    const bool wide = services.output.format == Format::Wide;
    auto table = wide ? RecordsTable(services, {"ID", "Network", "Gateway", "VLAN ID", "Type", "CIDR", "Note"})
                      : RecordsTable(services, {"ID", "Network", "Gateway", "VLAN ID", "Type"});
    for (const api::Subnet& s : *subnets) {
        // Seven cells, of which the narrow table takes the first five, so CIDR and Note must stay
        // at the end. The Network column shows DisplayLabel.
        const std::string_view cells[] = {s.ID,   s.Properties.DisplayLabel, s.Properties.Gateway, s.VLANID,
                                          s.Type, s.Properties.CIDR,         s.Properties.Note};
        table->Add(std::span(cells, wide ? 7 : 5));
    }
    table->Print();
}

void bindService(cli::Context& c, Services& services) {
    terminal::UI& ui = services.ui;
    session::HalvoEndpoint halvo = ConfiguredSession(services);
    ui.Say("Binding service instance to namespace...");
    const auto& args = c.Args();
    // args[2] is the highest index read below, so three arguments are the least that will do. With
    // fewer, the command ends here and nothing is bound.
    if (args.size() < 3) FailWithUsage(c, ui);
    auto binding = halvo.BindServiceToNamespace(args[0], args[1], args[2]);
    if (!binding) FailWithError(binding.error(), ui);
    ui.Ok();
    // The binding is shown as JSON through the UI, not written to services.out. Line feeds are
    // kept so that the line breaks of the JSON stay real ones; other control characters are still
    // escaped.
    ui.Say(encoding::EscapeControlCharacters(session::PrintJSON(*binding), encoding::LineFeeds::Keep));
}

// The run function relies on its row: Needs::Login has the account checked before the function is
// called. The four list rows declare the output flags together with Writes::RecordsInFormat, while
// the bind row has no flags and leaves the last field at its default.
const Command Commands[] = {
    {"cluster-service-bind", "nb pel cluster-service-bind <cluster ID> <namespace> <service instance name or ID>",
     "Bind a Nubira service to a Kubernetes namespace", {}, bindService, Needs::Login, ClusterAndTwoNames},
    {"datacenters", "nb pel datacenters", "List data centers", {JSONFlag, OutputFlag, OutputShortFlag, NoHeadersFlag}, listDataCenters, Needs::Login,
     NoArguments, Writes::RecordsInFormat},
    {"machine-types", "nb pel machine-types <datacenter>", "List data center machine types", {JSONFlag, OutputFlag, OutputShortFlag, NoHeadersFlag},
     listMachineTypes, Needs::Login, OneName, Writes::RecordsInFormat},
    {"subnets", "nubira pel subnets", "List of existing subnets in a provided Tavrix account", {JSONFlag, OutputFlag, OutputShortFlag, NoHeadersFlag},
     listSubnets, Needs::Login, NoArguments, Writes::RecordsInFormat},
    {"vlans", "nubira pel vlans <datacenter>", "List of valid VLANs for given datacenter", {JSONFlag, OutputFlag, OutputShortFlag, NoHeadersFlag}, listVLANs,
     Needs::Login, OneName, Writes::RecordsInFormat},
};

}  // namespace

// The span points at a constant array with static storage, so callers may keep it for the whole
// run.
std::span<const Command> ResourceCommands() { return Commands; }

}  // namespace commands
