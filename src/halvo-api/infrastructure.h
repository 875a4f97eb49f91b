#pragma once

#include <string>
#include <vector>

#include "sdk/common/json/record.h"

namespace api {

struct VLANProperties {
    std::string Name;
    std::string Note;
    std::string PrimaryRouter;
    std::string VLANNumber;
};

constexpr auto JSONFields(const VLANProperties*) {
    return json::fields(json::field("name", &VLANProperties::Name), json::field("note", &VLANProperties::Note),
                        json::field("primary_router", &VLANProperties::PrimaryRouter),
                        json::field("vlan_number", &VLANProperties::VLANNumber));
}

struct VLAN {
    std::string ID;
    std::string Type;
    VLANProperties Properties;
};

constexpr auto JSONFields(const VLAN*) {
    return json::fields(json::field("id", &VLAN::ID), json::field("type", &VLAN::Type),
                        json::field("properties", &VLAN::Properties));
}

struct SubnetProperties {
    std::string CIDR;
    std::string NetworkIdentifier;
    std::string Note;
    std::string SubnetType;
    std::string DisplayLabel;
    std::string Gateway;
};

constexpr auto JSONFields(const SubnetProperties*) {
    return json::fields(json::field("cidr", &SubnetProperties::CIDR),
                        json::field("network_identifier", &SubnetProperties::NetworkIdentifier),
                        json::field("note", &SubnetProperties::Note),
                        json::field("subnet_type", &SubnetProperties::SubnetType),
                        json::field("display_label", &SubnetProperties::DisplayLabel),
                        json::field("gateway", &SubnetProperties::Gateway));
}

struct Subnet {
    std::string ID;
    std::string Type;
    std::string VLANID;
    std::vector<std::string> IPAddresses;
    SubnetProperties Properties;
};

constexpr auto JSONFields(const Subnet*) {
    return json::fields(json::field("id", &Subnet::ID), json::field("type", &Subnet::Type),
                        json::field("vlan_id", &Subnet::VLANID), json::field("ip_addresses", &Subnet::IPAddresses),
                        json::field("properties", &Subnet::Properties));
}

struct MachineType {
    std::string Name;
    std::string Memory;
    std::string NetworkSpeed;
    std::string Cores;
    std::string OS;
    std::string Storage;
    std::string ServerType;
};

constexpr auto JSONFields(const MachineType*) {
    return json::fields(json::field("name", &MachineType::Name), json::field("memory", &MachineType::Memory),
                        json::field("networkSpeed", &MachineType::NetworkSpeed),
                        json::field("cores", &MachineType::Cores), json::field("os", &MachineType::OS),
                        json::field("storage", &MachineType::Storage),
                        json::field("serverType", &MachineType::ServerType));
}

using MachineTypes = std::vector<MachineType>;

// Orders machine types by name, comparing bytes (upper case before lower
// case). The service's order is kept unless a caller asks for this one.
void SortByName(MachineTypes& types);

}  // namespace api
