#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sdk/common/json/record.h"
#include "sdk/nubira/configuration/core_config/models.h"

namespace core_config {

// The only format version this system reads; a file of any other version
// reads as an empty configuration and is rewritten in this one.
inline constexpr int CFConfigVersion = 3;

// An organisation's quota as the Cloud Foundry file holds it.
struct CFQuotaFields {
    std::string GUID;
    std::string Name;
    std::int64_t MemoryLimit = 0;
    std::int64_t InstanceMemoryLimit = 0;
    int RoutesLimit = 0;
    int ServicesLimit = 0;
    bool NonBasicServicesAllowed = false;
    int AppInstanceLimit = 0;
    json::Value ReservedRoutePorts;  // kept as written; null leaves the key out
};
constexpr auto JSONFields(const CFQuotaFields*) {
    return json::fields(json::field("guid", &CFQuotaFields::GUID, json::OmitEmpty),
                        json::field("name", &CFQuotaFields::Name),
                        json::field("memory_limit", &CFQuotaFields::MemoryLimit),
                        json::field("instance_memory_limit", &CFQuotaFields::InstanceMemoryLimit),
                        json::field("total_routes", &CFQuotaFields::RoutesLimit),
                        json::field("total_services", &CFQuotaFields::ServicesLimit),
                        json::field("non_basic_services_allowed", &CFQuotaFields::NonBasicServicesAllowed),
                        json::field("app_instance_limit", &CFQuotaFields::AppInstanceLimit),
                        json::field("total_reserved_route_ports", &CFQuotaFields::ReservedRoutePorts, json::OmitEmpty));
}

struct CFOrganizationFields {
    std::string GUID;
    std::string Name;
    CFQuotaFields QuotaDefinition;
};
constexpr auto JSONFields(const CFOrganizationFields*) {
    return json::fields(json::field("GUID", &CFOrganizationFields::GUID),
                        json::field("Name", &CFOrganizationFields::Name),
                        json::field("QuotaDefinition", &CFOrganizationFields::QuotaDefinition));
}

// The Cloud Foundry settings file. Fields this system does not offer through
// the ReadWriter (client names and secret, timeout, plug-in repositories) are
// carried so that a save keeps them.
struct CFConfigData {
    int ConfigVersion = 0;
    std::string Target;
    std::string APIVersion;
    std::string AuthorizationEndpoint;
    std::string LoggregatorEndPoint;
    std::string DopplerEndPoint;
    std::string UaaEndpoint;
    std::string RoutingAPIEndpoint;
    std::string AccessToken;
    std::string CFOAuthClient;
    std::string CFOAuthClientSecret;
    std::string SSHOAuthClient;
    std::string RefreshToken;
    CFOrganizationFields OrganizationFields;
    core_config::SpaceFields SpaceFields;
    bool SSLDisabled = false;
    std::uint64_t AsyncTimeout = 0;
    std::string Trace;
    std::string ColorEnabled;
    std::string Locale;
    std::optional<std::vector<PluginRepo>> PluginRepos;
    std::string MinCLIVersion;
    std::string MinRecommendedCLIVersion;
};
constexpr auto JSONFields(const CFConfigData*) {
    using D = CFConfigData;
    return json::fields(
        json::field("ConfigVersion", &D::ConfigVersion), json::field("Target", &D::Target),
        json::field("APIVersion", &D::APIVersion), json::field("AuthorizationEndpoint", &D::AuthorizationEndpoint),
        json::field("LoggregatorEndPoint", &D::LoggregatorEndPoint),
        json::field("DopplerEndPoint", &D::DopplerEndPoint), json::field("UaaEndpoint", &D::UaaEndpoint),
        json::field("RoutingAPIEndpoint", &D::RoutingAPIEndpoint), json::field("AccessToken", &D::AccessToken),
        json::field("CFOAuthClient", &D::CFOAuthClient), json::field("CFOAuthClientSecret", &D::CFOAuthClientSecret),
        json::field("SSHOAuthClient", &D::SSHOAuthClient), json::field("RefreshToken", &D::RefreshToken),
        json::field("OrganizationFields", &D::OrganizationFields), json::field("SpaceFields", &D::SpaceFields),
        json::field("SSLDisabled", &D::SSLDisabled), json::field("AsyncTimeout", &D::AsyncTimeout),
        json::field("Trace", &D::Trace), json::field("ColorEnabled", &D::ColorEnabled),
        json::field("Locale", &D::Locale), json::field("PluginRepos", &D::PluginRepos),
        json::field("MinCLIVersion", &D::MinCLIVersion),
        json::field("MinRecommendedCLIVersion", &D::MinRecommendedCLIVersion));
}

// Between the file's organisation and the one the ReadWriter exchanges: the
// reserved route ports are not part of the latter, so writing one back
// leaves them out of the file.
OrganizationFields toOrganizationFields(const CFOrganizationFields& org);
CFOrganizationFields toCFOrganizationFields(const OrganizationFields& org);

}  // namespace core_config
