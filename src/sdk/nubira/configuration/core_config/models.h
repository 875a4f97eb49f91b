/*
 * Value records that the configuration repositories hold in memory and hand to callers. Account,
 * PluginRepo and SpaceFields each come with a JSONFields overload that ties their members to the
 * keys of the settings file. All records compare member by member, so tests and callers can check
 * a whole record at once.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "sdk/common/error.h"
#include "sdk/common/json/record.h"

namespace core_config {

// Receives load and save errors of a configuration repository; the
// repositories themselves never return errors to their callers.
using ErrorHandler = std::function<void(const Error&)>;

struct Account {
    std::string GUID;
    std::string Name;
    bool operator==(const Account&) const = default;
};
// The pointer only selects the overload by type and is not read, so a null pointer will do.
constexpr auto JSONFields(const Account*) {
    return json::Fields(json::Field("GUID", &Account::GUID), json::Field("Name", &Account::Name));
}

struct PluginRepo {
    std::string Name;
    std::string URL;
    bool operator==(const PluginRepo&) const = default;
};
// Name before URL is also the order in a newly written file, which the first-run test compares as
// exact text.
constexpr auto JSONFields(const PluginRepo*) {
    return json::Fields(json::Field("Name", &PluginRepo::Name), json::Field("URL", &PluginRepo::URL));
}

// The initialisers give a record with no quota defined values; without them, comparing two
// default-initialised records would read indeterminate numbers.
struct QuotaFields {
    std::string GUID;
    std::string Name;
    std::int64_t MemoryLimitInMB = 0;
    std::int64_t InstanceMemoryLimitInMB = 0;
    int RoutesLimit = 0;
    int ServicesLimit = 0;
    bool NonBasicServicesAllowed = false;
    int AppInstanceLimit = 0;
    bool operator==(const QuotaFields&) const = default;
};

struct OrganizationFields {
    std::string GUID;
    std::string Name;
    QuotaFields QuotaDefinition;
    bool operator==(const OrganizationFields&) const = default;
};

struct SpaceFields {
    std::string GUID;
    std::string Name;
    bool AllowSSH = false;
    bool operator==(const SpaceFields&) const = default;
};
constexpr auto JSONFields(const SpaceFields*) {
    return json::Fields(json::Field("GUID", &SpaceFields::GUID), json::Field("Name", &SpaceFields::Name),
                        json::Field("AllowSSH", &SpaceFields::AllowSSH));
}

}  // namespace core_config
