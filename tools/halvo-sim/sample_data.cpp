/*
 * Fills a State with fixed sample data: three data centers with the same machine types, three
 * subnets, and on request a number of like clusters. Subnets name their VLAN by ID, and those IDs
 * are computed from the base number given for each data center, so the two tables must be changed
 * together. Clusters go into the first data center, so the infrastructure has to be added before
 * them.
 */
#include "sample_data.h"

#include "provisioning.h"

namespace sim {

namespace {

std::vector<MachineType> machineTypes() {
    return {
        {"free", "4GB", "100Mbps", "2", "UBUNTU_16_64", "25GB", "virtual"},
        {"u1c.2x4", "4GB", "1000Mbps", "2", "UBUNTU_16_64", "100GB", "virtual"},
        {"b1c.4x16", "16GB", "1000Mbps", "4", "UBUNTU_16_64", "100GB", "virtual"},
        {"b1c.16x64", "64GB", "1000Mbps", "16", "UBUNTU_16_64", "100GB", "virtual"},
        {"mb1c.4x32", "32GB", "10000Mbps", "4", "UBUNTU_16_64", "1000GB", "physical"},
    };
}

DataCenter dataCenter(const std::string& name, const std::string& region, const std::string& location,
                      const std::string& router, int vlanBase, int vlanNumber) {
    DataCenter dc{name, region, location, machineTypes(), {}};
    // IDs and VLAN numbers count up from the two bases: dal10, with 1502181 and 1164, gets
    // 1502181/1164 (private), 1502182/1165 (public) and 1502183/1166 (a spare private one).
    dc.vlans = {
        {std::to_string(vlanBase), "private", name + "-private", "workers", "bcr01a." + router, std::to_string(vlanNumber)},
        {std::to_string(vlanBase + 1), "public", name + "-public", "", "fcr01a." + router, std::to_string(vlanNumber + 1)},
        {std::to_string(vlanBase + 2), "private", "", "spare", "bcr02a." + router, std::to_string(vlanNumber + 2)},
    };
    return dc;
}

Subnet subnet(const std::string& id, const std::string& type, const std::string& vlanID, const std::string& network,
              const std::string& note) {
    Subnet s;
    s.id = id;
    s.type = type;
    s.vlanID = vlanID;
    s.networkIdentifier = network + ".0";
    s.cidr = "29";
    s.gateway = network + ".1";
    s.displayLabel = network + ".0/29";
    s.subnetType = "ADDITIONAL_PRIMARY";
    s.note = note;
    // A /29 spans eight addresses: .0 is the network, .1 the gateway and .7 the broadcast address,
    // which leaves .2 to .6.
    for (int host = 2; host <= 6; ++host) s.ipAddresses.push_back(network + "." + std::to_string(host));
    return s;
}

}  // namespace

void AddSampleInfrastructure(State& state) {
    state.dataCenters = {
        dataCenter("dal10", "us-south", "Dallas", "dal10", 1502181, 1164),
        dataCenter("fra02", "eu-central", "Frankfurt", "fra02", 2230011, 871),
        dataCenter("tok02", "ap-north", "Tokyo", "tok02", 3340517, 1410),
    };
    state.subnets = {
        subnet("1541235", "public", "1502182", "169.46.18", "web front ends"),
        subnet("1541236", "private", "1502181", "10.176.12", ""),
        subnet("2280440", "public", "2230012", "159.122.40", "eu traffic"),
    };
}

void AddSampleClusters(State& state, int clusters, int workers) {
    const DataCenter& dc = state.dataCenters.front();
    for (int i = 1; i <= clusters; ++i) {
        ClusterParameters parameters;
        parameters.name = "cluster-" + std::to_string(i);
        parameters.dataCenter = dc.name;
        parameters.machineType = "b1c.4x16";
        parameters.workerNum = workers;
        state.AddCluster(NewCluster(parameters, dc, state));
    }
}

}  // namespace sim
