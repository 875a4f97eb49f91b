/*
 * Defines the cluster record read from the service and the request record for creating one, each
 * paired with a constexpr table that ties JSON keys to members. Generic JSON code walks these
 * tables, so a member without an entry takes no part in reading or writing. Entries marked
 * NotOnWire stay in the table but are passed over when a record is decoded.
 */
#pragma once

#include <cstdint>
#include <string>

#include "sdk/common/json/record.h"

namespace api {

// A cluster as the service reports it.
struct Cluster {
    std::string ID;
    std::string Name;
    std::string Region;
    std::string DataCenter;
    std::string Location;
    // This and the two members below are NotOnWire: a "caCert" key in a response does not fill
    // them, so other code has to set them.
    std::string CACert;
    std::string AdminCert;
    std::string AdminKey;
    std::string ServerURL;
    std::string State;
    // Dates are kept as the text received; nothing here parses or checks them.
    std::string CreatedDate;
    std::string ModifiedDate;
    // Decoding takes whole numbers only: 3 is stored, null gives 0, while 3.5 or the string "3" is
    // a type error.
    std::int64_t WorkerCount = 0;
    bool IsPaid = false;
    std::string MasterKubeVersion;
    std::string IngressHostname;
    std::string IngressSecretName;
    // Also NotOnWire, unlike State, so a decoded cluster keeps whatever value this had before.
    std::string DesiredState;
};

// The pointer is never read; its type alone selects the table for this record. Keys match exactly
// first, then without regard to case, so "ispaid" still reaches IsPaid.
constexpr auto JSONFields(const Cluster*) {
    return json::Fields(json::Field("id", &Cluster::ID), json::Field("name", &Cluster::Name),
                        json::Field("region", &Cluster::Region), json::Field("dataCenter", &Cluster::DataCenter),
                        json::Field("location", &Cluster::Location),
                        json::Field("caCert", &Cluster::CACert, json::NotOnWire),
                        json::Field("adminCert", &Cluster::AdminCert, json::NotOnWire),
                        json::Field("adminKey", &Cluster::AdminKey, json::NotOnWire),
                        json::Field("serverURL", &Cluster::ServerURL), json::Field("state", &Cluster::State),
                        json::Field("createdDate", &Cluster::CreatedDate),
                        json::Field("modifiedDate", &Cluster::ModifiedDate),
                        json::Field("workerCount", &Cluster::WorkerCount), json::Field("isPaid", &Cluster::IsPaid),
                        json::Field("masterKubeVersion", &Cluster::MasterKubeVersion),
                        json::Field("ingressHostname", &Cluster::IngressHostname),
                        json::Field("ingressSecretName", &Cluster::IngressSecretName),
                        json::Field("desiredState", &Cluster::DesiredState, json::NotOnWire));
}

// The request that creates a cluster. Empty texts are sent as empty strings.
struct ClusterConfig {
    std::string Name;
    std::string MachineType;
    std::string DataCenter;
    std::string PrivateVlan;
    std::string PublicVlan;
    // Starts at 0, so a request whose count was never set holds 0 rather than an undefined value.
    std::int64_t WorkerNum = 0;
    std::string Billing;
    std::string Isolation;
    // From here down the members travel with the request inside the program but are NotOnWire, so
    // they are no part of its JSON body.
    std::string SpaceID;
    std::string RegistryDockerCfg;
    std::string ID;
    std::string Region;
};

// The key is "workerNum" here but "workerCount" in Cluster; the two tables are independent and
// their spellings must not be unified.
constexpr auto JSONFields(const ClusterConfig*) {
    return json::Fields(json::Field("name", &ClusterConfig::Name),
                        json::Field("machineType", &ClusterConfig::MachineType),
                        json::Field("dataCenter", &ClusterConfig::DataCenter),
                        json::Field("privateVlan", &ClusterConfig::PrivateVlan),
                        json::Field("publicVlan", &ClusterConfig::PublicVlan),
                        json::Field("workerNum", &ClusterConfig::WorkerNum),
                        json::Field("billing", &ClusterConfig::Billing),
                        json::Field("isolation", &ClusterConfig::Isolation),
                        json::Field("spaceID", &ClusterConfig::SpaceID, json::NotOnWire),
                        json::Field("registryDockerCfg", &ClusterConfig::RegistryDockerCfg, json::NotOnWire),
                        json::Field("id", &ClusterConfig::ID, json::NotOnWire),
                        json::Field("region", &ClusterConfig::Region, json::NotOnWire));
}

}  // namespace api
