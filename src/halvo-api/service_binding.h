#pragma once

#include <string>

#include "sdk/common/json/record.h"

namespace api {

// Binds a platform service instance to a Kubernetes namespace of a cluster.
struct ServiceBindRequest {
    std::string SpaceGUID;
    std::string ServiceInstanceNameOrID;
    std::string NamespaceID;
};

constexpr auto JSONFields(const ServiceBindRequest*) {
    return json::fields(json::field("spaceGUID", &ServiceBindRequest::SpaceGUID),
                        json::field("serviceInstanceGUID", &ServiceBindRequest::ServiceInstanceNameOrID),
                        json::field("namespaceID", &ServiceBindRequest::NamespaceID));
}

struct ServiceBindResponse {
    std::string ServiceInstanceGUID;
    std::string NamespaceID;
    std::string SecretName;
    std::string Binding;
};

constexpr auto JSONFields(const ServiceBindResponse*) {
    return json::fields(json::field("serviceInstanceGUID", &ServiceBindResponse::ServiceInstanceGUID),
                        json::field("namespaceID", &ServiceBindResponse::NamespaceID),
                        json::field("secretName", &ServiceBindResponse::SecretName),
                        json::field("binding", &ServiceBindResponse::Binding));
}

}  // namespace api
