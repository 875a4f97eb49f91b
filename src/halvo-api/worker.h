/*
 * Describes a worker node and an action on workers as plain records. Each has a JSONFields
 * overload, chosen by pointer type, that lists its JSON keys for encoding and decoding.
 */
#pragma once

#include <cstdint>
#include <string>

#include "sdk/common/json/record.h"

namespace api {

// A worker node of a cluster.
struct Worker {
    // Every member is text, addresses and VLANs included, so nothing here checks their form.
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
    return json::Fields(json::Field("id", &Worker::ID), json::Field("state", &Worker::State),
                        json::Field("status", &Worker::Status), json::Field("privateVlan", &Worker::PrivateVlan),
                        json::Field("publicVlan", &Worker::PublicVlan), json::Field("privateIP", &Worker::PrivateIP),
                        json::Field("publicIP", &Worker::PublicIP), json::Field("machineType", &Worker::MachineType),
                        json::Field("errorMessage", &Worker::ErrorMessage), json::Field("billing", &Worker::Billing),
                        json::Field("isolation", &Worker::Isolation), json::Field("kubeVersion", &Worker::KubeVersion));
}

// An action on workers: "add" with a count, or "reload", "os_reboot" and
// "power_cycle" on one worker (no count).
struct Command {
    // Free text: the record itself does not limit it to the known actions.
    std::string Action;
    std::int64_t Count = 0;
};

constexpr auto JSONFields(const Command*) {
    // OmitEmpty drops the count at 0, so {"add", 3} gives both keys and {"reload", 0} gives the
    // action alone. A count of 0 can therefore not be sent explicitly.
    return json::Fields(json::Field("action", &Command::Action),
                        json::Field("count", &Command::Count, json::OmitEmpty));
}

}  // namespace api
