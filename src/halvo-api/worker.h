#pragma once

#include <cstdint>
#include <string>

#include "sdk/common/json/record.h"

namespace api {

// A worker node of a cluster.
struct Worker {
    std::string ID;
    std::string State;
    std::string Status;
    std::string PrivateVlan;
    std::string PublicVlan;
    std::string PrivateIP;
    std::string PublicIP;
    std::string MachineType;
    std::string ErrorMessage;
    std::string Billing;
    std::string Isolation;
    std::string KubeVersion;
};

constexpr auto JSONFields(const Worker*) {
    return json::fields(json::field("id", &Worker::ID), json::field("state", &Worker::State),
                        json::field("status", &Worker::Status), json::field("privateVlan", &Worker::PrivateVlan),
                        json::field("publicVlan", &Worker::PublicVlan), json::field("privateIP", &Worker::PrivateIP),
                        json::field("publicIP", &Worker::PublicIP), json::field("machineType", &Worker::MachineType),
                        json::field("errorMessage", &Worker::ErrorMessage), json::field("billing", &Worker::Billing),
                        json::field("isolation", &Worker::Isolation), json::field("kubeVersion", &Worker::KubeVersion));
}

// An action on workers: "add" with a count, or "reload", "os_reboot" and
// "power_cycle" on one worker (no count).
struct Command {
    std::string Action;
    std::int64_t Count = 0;
};

constexpr auto JSONFields(const Command*) {
    return json::fields(json::field("action", &Command::Action),
                        json::field("count", &Command::Count, json::OmitEmpty));
}

}  // namespace api
