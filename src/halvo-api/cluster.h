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
    std::string CACert;
    std::string AdminCert;
    std::string AdminKey;
    std::string ServerURL;
    std::string State;
    std::string CreatedDate;
    std::string ModifiedDate;
    std::int64_t WorkerCount = 0;
    bool IsPaid = false;
    std::string MasterKubeVersion;
    std::string IngressHostname;
    std::string IngressSecretName;
    std::string DesiredState;
};

constexpr auto JSONFields(const Cluster*) {
    return json::fields(json::field("id", &Cluster::ID), json::field("name", &Cluster::Name),
                        json::field("region", &Cluster::Region), json::field("dataCenter", &Cluster::DataCenter),
                        json::field("location", &Cluster::Location),
                        json::field("caCert", &Cluster::CACert, json::NotOnWire),
                        json::field("adminCert", &Cluster::AdminCert, json::NotOnWire),
                        json::field("adminKey", &Cluster::AdminKey, json::NotOnWire),
                        json::field("serverURL", &Cluster::ServerURL), json::field("state", &Cluster::State),
                        json::field("createdDate", &Cluster::CreatedDate),
                        json::field("modifiedDate", &Cluster::ModifiedDate),
                        json::field("workerCount", &Cluster::WorkerCount), json::field("isPaid", &Cluster::IsPaid),
                        json::field("masterKubeVersion", &Cluster::MasterKubeVersion),
                        json::field("ingressHostname", &Cluster::IngressHostname),
                        json::field("ingressSecretName", &Cluster::IngressSecretName),
                        json::field("desiredState", &Cluster::DesiredState, json::NotOnWire));
}

// The request that creates a cluster. Empty texts are sent as empty strings.
struct ClusterConfig {
    std::string Name;
    std::string MachineType;
    std::string DataCenter;
    std::string PrivateVlan;
    std::string PublicVlan;
    std::int64_t WorkerNum = 0;
    std::string Billing;
    std::string Isolation;
    std::string SpaceID;
    std::string RegistryDockerCfg;
    std::string ID;
    std::string Region;
};

constexpr auto JSONFields(const ClusterConfig*) {
    return json::fields(json::field("name", &ClusterConfig::Name),
                        json::field("machineType", &ClusterConfig::MachineType),
                        json::field("dataCenter", &ClusterConfig::DataCenter),
                        json::field("privateVlan", &ClusterConfig::PrivateVlan),
                        json::field("publicVlan", &ClusterConfig::PublicVlan),
                        json::field("workerNum", &ClusterConfig::WorkerNum),
                        json::field("billing", &ClusterConfig::Billing),
                        json::field("isolation", &ClusterConfig::Isolation),
                        json::field("spaceID", &ClusterConfig::SpaceID, json::NotOnWire),
                        json::field("registryDockerCfg", &ClusterConfig::RegistryDockerCfg, json::NotOnWire),
                        json::field("id", &ClusterConfig::ID, json::NotOnWire),
                        json::field("region", &ClusterConfig::Region, json::NotOnWire));
}

}  // namespace api
