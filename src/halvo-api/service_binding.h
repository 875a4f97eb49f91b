/*
 * Defines the request that binds a service instance and the reply to it, each with a JSONFields
 * overload that pairs JSON keys with members. The pointer parameter is unnamed and never read: its
 * type alone picks the overload. Encoding writes the keys in the order of the list.
 */
#pragma once

#include <string>

#include "sdk/common/json/record.h"

namespace api {

// Binds a platform service instance to a Kubernetes namespace of a cluster.
struct ServiceBindRequest {
    std::string SpaceGUID;
    // Sent under the key serviceInstanceGUID, the same key that fills ServiceInstanceGUID in the
    // reply.
    std::string ServiceInstanceNameOrID;
    std::string NamespaceID;
};

constexpr auto JSONFields(const ServiceBindRequest*) {
    return json::Fields(json::Field("spaceGUID", &ServiceBindRequest::SpaceGUID),
                        json::Field("serviceInstanceGUID", &ServiceBindRequest::ServiceInstanceNameOrID),
                        json::Field("namespaceID", &ServiceBindRequest::NamespaceID));
}

struct ServiceBindResponse {
    std::string ServiceInstanceGUID;
    std::string NamespaceID;
    std::string SecretName;
    std::string Binding;
};

constexpr auto JSONFields(const ServiceBindResponse*) {
    return json::Fields(json::Field("serviceInstanceGUID", &ServiceBindResponse::ServiceInstanceGUID),
                        json::Field("namespaceID", &ServiceBindResponse::NamespaceID),
                        json::Field("secretName", &ServiceBindResponse::SecretName),
                        json::Field("binding", &ServiceBindResponse::Binding));
}

}  // namespace api
