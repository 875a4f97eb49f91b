/*
 * Describes VLANs, subnets and machine types as plain records, each with a table that ties JSON
 * keys to members. VLAN and Subnet hold their properties by value, and decoding goes down into
 * them through the inner record's own table. Machine types are also handled as a list, which keeps
 * its order until a caller sorts it.
 */
#pragma once

#include <string>
#include <vector>

#include "sdk/common/json/record.h"

namespace api {

// The nested "properties" object of a VLAN; it is declared first because VLAN holds it by value.
struct VLANProperties {
    std::string Name;
    std::string Note;
    std::string PrimaryRouter;
    // Kept as text, so a JSON number under this key is a type error, not converted.
    std::string VLANNumber;
};

// Underscores count in the match: "VLAN_NUMBER" finds its member by the case-blind comparison,
// "vlanNumber" finds none and is left out.
constexpr auto JSONFields(const VLANProperties*) {
    return json::Fields(json::Field("name", &VLANProperties::Name), json::Field("note", &VLANProperties::Note),
                        json::Field("primary_router", &VLANProperties::PrimaryRouter),
                        json::Field("vlan_number", &VLANProperties::VLANNumber));
}

struct VLAN {
    std::string ID;
    std::string Type;
    // A null here resets the whole inner record to its defaults, and a value that is not an object
    // is a type error.
    VLANProperties Properties;
};

constexpr auto JSONFields(const VLAN*) {
    return json::Fields(json::Field("id", &VLAN::ID), json::Field("type", &VLAN::Type),
                        json::Field("properties", &VLAN::Properties));
}

// Separate from VLANProperties although both sit under "properties" and share "note"; the outer
// record decides which one is filled.
struct SubnetProperties {
    std::string CIDR;
    std::string NetworkIdentifier;
    std::string Note;
    std::string SubnetType;
    std::string DisplayLabel;
    std::string Gateway;
};

constexpr auto JSONFields(const SubnetProperties*) {
    return json::Fields(json::Field("cidr", &SubnetProperties::CIDR),
                        json::Field("network_identifier", &SubnetProperties::NetworkIdentifier),
                        json::Field("note", &SubnetProperties::Note),
                        json::Field("subnet_type", &SubnetProperties::SubnetType),
                        json::Field("display_label", &SubnetProperties::DisplayLabel),
                        json::Field("gateway", &SubnetProperties::Gateway));
}

struct Subnet {
    std::string ID;
    std::string Type;
    std::string VLANID;
    // Null empties the list; an array replaces the earlier contents instead of adding to them.
    std::vector<std::string> IPAddresses;
    SubnetProperties Properties;
};

constexpr auto JSONFields(const Subnet*) {
    return json::Fields(json::Field("id", &Subnet::ID), json::Field("type", &Subnet::Type),
                        json::Field("vlan_id", &Subnet::VLANID), json::Field("ip_addresses", &Subnet::IPAddresses),
                        json::Field("properties", &Subnet::Properties));
}

// Amounts such as memory and cores are strings too, so comparing them orders text, not quantities:
// "16" comes before "4".
struct MachineType {
    std::string Name;
    std::string Memory;
    std::string NetworkSpeed;
    std::string Cores;
    std::string OS;
    std::string Storage;
    std::string ServerType;
};

// These keys are in camel case, unlike the underscored ones of the VLAN and subnet tables, and
// must be kept as spelled.
constexpr auto JSONFields(const MachineType*) {
    return json::Fields(json::Field("name", &MachineType::Name), json::Field("memory", &MachineType::Memory),
                        json::Field("networkSpeed", &MachineType::NetworkSpeed),
                        json::Field("cores", &MachineType::Cores), json::Field("os", &MachineType::OS),
                        json::Field("storage", &MachineType::Storage),
                        json::Field("serverType", &MachineType::ServerType));
}

using MachineTypes = std::vector<MachineType>;

// Orders machine types by name, comparing bytes (upper case before lower
// case). The service's order is kept unless a caller asks for this one.
void SortByName(MachineTypes& types);

}  // namespace api
