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
    return json::Fields(json::Field("guid", &CFQuotaFields::GUID, json::OmitEmpty),
                        json::Field("name", &CFQuotaFields::Name),
                        json::Field("memory_limit", &CFQuotaFields::MemoryLimit),
                        json::Field("instance_memory_limit", &CFQuotaFields::InstanceMemoryLimit),
                        json::Field("total_routes", &CFQuotaFields::RoutesLimit),
                        json::Field("total_services", &CFQuotaFields::ServicesLimit),
                        json::Field("non_basic_services_allowed", &CFQuotaFields::NonBasicServicesAllowed),
                        json::Field("app_instance_limit", &CFQuotaFields::AppInstanceLimit),
                        json::Field("total_reserved_route_ports", &CFQuotaFields::ReservedRoutePorts, json::OmitEmpty));
}

struct CFOrganizationFields {
    std::string GUID;
    std::string Name;
    CFQuotaFields QuotaDefinition;
};
constexpr auto JSONFields(const CFOrganizationFields*) {
    return json::Fields(json::Field("GUID", &CFOrganizationFields::GUID),
                        json::Field("Name", &CFOrganizationFields::Name),
                        json::Field("QuotaDefinition", &CFOrganizationFields::QuotaDefinition));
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
    return json::Fields(
        json::Field("ConfigVersion", &D::ConfigVersion), json::Field("Target", &D::Target),
        json::Field("APIVersion", &D::APIVersion), json::Field("AuthorizationEndpoint", &D::AuthorizationEndpoint),
        json::Field("LoggregatorEndPoint", &D::LoggregatorEndPoint),
        json::Field("DopplerEndPoint", &D::DopplerEndPoint), json::Field("UaaEndpoint", &D::UaaEndpoint),
        json::Field("RoutingAPIEndpoint", &D::RoutingAPIEndpoint), json::Field("AccessToken", &D::AccessToken),
        json::Field("CFOAuthClient", &D::CFOAuthClient), json::Field("CFOAuthClientSecret", &D::CFOAuthClientSecret),
        json::Field("SSHOAuthClient", &D::SSHOAuthClient), json::Field("RefreshToken", &D::RefreshToken),
        json::Field("OrganizationFields", &D::OrganizationFields), json::Field("SpaceFields", &D::SpaceFields),
        json::Field("SSLDisabled", &D::SSLDisabled), json::Field("AsyncTimeout", &D::AsyncTimeout),
        json::Field("Trace", &D::Trace), json::Field("ColorEnabled", &D::ColorEnabled),
        json::Field("Locale", &D::Locale), json::Field("PluginRepos", &D::PluginRepos),
        json::Field("MinCLIVersion", &D::MinCLIVersion),
        json::Field("MinRecommendedCLIVersion", &D::MinRecommendedCLIVersion));
}

// Between the file's organisation and the one the ReadWriter exchanges: the
// reserved route ports are not part of the latter, so writing one back
// leaves them out of the file.
OrganizationFields ToOrganizationFields(const CFOrganizationFields& org);
CFOrganizationFields ToCFOrganizationFields(const OrganizationFields& org);

}  // namespace core_config
