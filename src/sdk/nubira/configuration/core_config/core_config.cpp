/*
 * Presents two settings files, the Cloud Foundry one and the host's own, as a single ReadWriter.
 * Getters and setters pass a small lambda to Read or Write of the repository that owns the value;
 * a write also names the changed members by pointer, so the repository knows which fields to save.
 * Nothing is cached here: combined answers such as the Doppler endpoint or the user's claims are
 * worked out again on each call. Session clearing and reloading touch both files, one after the
 * other, as two separate operations. The factories at the end build on one another, from default
 * paths to explicit paths to persistors.
 */
#include <algorithm>
#include <memory>

#include "sdk/common/encoding/lower_case.h"
#include "sdk/nubira/configuration/config_helpers/config_helpers.h"
#include "sdk/nubira/configuration/core_config/cf_config.h"
#include "sdk/nubira/configuration/core_config/nb_config.h"
#include "sdk/nubira/configuration/core_config/read_writer.h"
#include "sdk/nubira/configuration/core_config/user_claims.h"
#include "sdk/nubira/configuration/deployment.h"
#include "sdk/nubira/configuration/persistor.h"

namespace core_config {

namespace {

// Getter and setter bodies for a plain member of one of the two records.
#define TEXT_SETTING(Getter, Setter, file, Record, member)                              \
    std::string Getter() const override {                                              \
        return file.Read([](const Record& d) { return d.member; });                   \
    }                                                                                  \
    void Setter(const std::string& value) override {                                   \
        file.Write([&](Record& d) { d.member = value; }, &Record::member);             \
    }
// The stored member often has another name than the interface: APIEndpoint, for example, is kept
// as Target. The repository is dereferenced at each call, so these methods follow the replacement
// that ReloadCF makes.
#define CF_TEXT(Getter, Setter, member) TEXT_SETTING(Getter, Setter, (*cf_), CFConfigData, member)
#define HOST_TEXT(Getter, Setter, member) TEXT_SETTING(Getter, Setter, nb_, NBConfigData, member)

// Each operation is served by the one file that holds its value.
class configRepository final : public ReadWriter {
public:
    // The handler is copied into handler_ and from there to the Cloud Foundry repository, and only
    // the last initializer moves the parameter away. Both persistor and handler for the Cloud
    // Foundry side are kept as members because ReloadCF needs them to build another repository.
    configRepository(std::shared_ptr<configuration::Persistor> cfPersistor,
                     std::shared_ptr<configuration::Persistor> nbPersistor, ErrorHandler handler)
        : cfPersistor_(std::move(cfPersistor)),
          handler_(handler),
          cf_(std::make_unique<cfConfigRepository>(cfPersistor_, handler_)),
          nb_(std::move(nbPersistor), std::move(handler)) {}

    // The host's own file.
    HOST_TEXT(Region, SetRegion, Region)
    HOST_TEXT(IAMToken, SetIAMToken, IAMToken)
    HOST_TEXT(IAMRefreshToken, SetIAMRefreshToken, IAMRefreshToken)

    core_config::Account Account() const override {
        return nb_.Read([](const NBConfigData& d) { return d.Account; });
    }
    // The type is written with its namespace because inside this class the plain name Account
    // means the method. The same holds for the other types that share a name with their getter.
    void SetAccount(const core_config::Account& account) override {
        nb_.Write([&](NBConfigData& d) { d.Account = account; }, &NBConfigData::Account);
    }
    // An account counts as present by its GUID alone; its other fields are not looked at.
    bool HasAccount() const override {
        return nb_.Read([](const NBConfigData& d) { return !d.Account.GUID.empty(); });
    }

    // A list that was never stored and a stored empty list both come back as an empty vector.
    std::vector<core_config::PluginRepo> PluginRepos() const override {
        return nb_.Read(
            [](const NBConfigData& d) { return d.PluginRepos.value_or(std::vector<core_config::PluginRepo>{}); });
    }
    std::optional<core_config::PluginRepo> PluginRepo(const std::string& name) const override {
        // Names match without regard to case, so "Main" finds a repository stored as "MAIN". The
        // wanted name is lowered once, before the lock is taken.
        const std::string wanted = encoding::LowerCase(name);
        // The return type is spelled out because the branches return nullopt and a PluginRepo,
        // from which no common type can be deduced.
        return nb_.Read([&](const NBConfigData& d) -> std::optional<core_config::PluginRepo> {
            if (!d.PluginRepos) return std::nullopt;
            for (const core_config::PluginRepo& repo : *d.PluginRepos) {
                // The first match in stored order wins, and a copy is returned because the record
                // may change once the lock is released.
                if (encoding::LowerCase(repo.Name) == wanted) return repo;
            }
            return std::nullopt;
        });
    }
    // Appends without looking for an equal name. If "main" is added twice, both entries are stored
    // and PluginRepo keeps answering with the earlier one.
    void SetPluginRepo(const core_config::PluginRepo& repo) override {
        nb_.Write(
            [&](NBConfigData& d) {
                // The optional must hold a vector before it is dereferenced below; the first
                // repository ever added creates it.
                if (!d.PluginRepos) d.PluginRepos.emplace();
                d.PluginRepos->push_back(repo);
            },
            &NBConfigData::PluginRepos);
    }
    // Removes at most one entry, the first whose name matches. With two entries of that name, the
    // second remains and is what PluginRepo finds next.
    void UnSetPluginRepo(const std::string& name) override {
        const std::string wanted = encoding::LowerCase(name);
        nb_.Write(
            [&](NBConfigData& d) {
                // Leaves an absent list absent instead of creating an empty one. Write still
                // treats the member as changed, whether or not anything was removed.
                if (!d.PluginRepos) return;
                auto& repos = *d.PluginRepos;
                auto found = std::find_if(repos.begin(), repos.end(), [&](const core_config::PluginRepo& r) {
                    return encoding::LowerCase(r.Name) == wanted;
                });
                // Erasing the end iterator is undefined, so an unknown name has to be filtered out
                // here; it is not an error.
                if (found != repos.end()) repos.erase(found);
            },
            &NBConfigData::PluginRepos);
    }

    int HTTPTimeout() const override {
        return nb_.Read([](const NBConfigData& d) { return d.HTTPTimeout; });
    }
    void SetHTTPTimeout(int timeout) override {
        nb_.Write([&](NBConfigData& d) { d.HTTPTimeout = timeout; }, &NBConfigData::HTTPTimeout);
    }
    // An empty stored value means the deployment's default applies, so setting the endpoint to ""
    // brings that default back.
    std::string CLIInfoEndpoint() const override {
        return nb_.Read([](const NBConfigData& d) {
            return d.CLIInfoEndpoint.empty()
                       ? configuration::DeploymentValue(configuration::Deployment::CLIInfoEndpoint)
                       : d.CLIInfoEndpoint;
        });
    }
    void SetCLIInfoEndpoint(const std::string& endpoint) override {
        nb_.Write([&](NBConfigData& d) { d.CLIInfoEndpoint = endpoint; }, &NBConfigData::CLIInfoEndpoint);
    }
    bool CheckCLIVersionDisabled() const override {
        return nb_.Read([](const NBConfigData& d) { return d.CheckCLIVersionDisabled; });
    }
    void SetCheckCLIVersionDisabled(bool disabled) override {
        nb_.Write([&](NBConfigData& d) { d.CheckCLIVersionDisabled = disabled; },
                  &NBConfigData::CheckCLIVersionDisabled);
    }
    bool UsageStatsDisabled() const override {
        return nb_.Read([](const NBConfigData& d) { return d.UsageStatsDisabled; });
    }
    void SetUsageStatsDisabled(bool disabled) override {
        nb_.Write([&](NBConfigData& d) { d.UsageStatsDisabled = disabled; }, &NBConfigData::UsageStatsDisabled);
    }

    // The Cloud Foundry file.
    CF_TEXT(APIEndpoint, SetAPIEndpoint, Target)
    CF_TEXT(APIVersion, SetAPIVersion, APIVersion)
    CF_TEXT(AuthenticationEndpoint, SetAuthenticationEndpoint, AuthorizationEndpoint)
    CF_TEXT(LoggregatorEndpoint, SetLoggregatorEndpoint, LoggregatorEndPoint)
    CF_TEXT(UAAEndpoint, SetUAAEndpoint, UaaEndpoint)
    CF_TEXT(RoutingAPIEndpoint, SetRoutingAPIEndpoint, RoutingAPIEndpoint)
    CF_TEXT(UAAToken, SetUAAToken, AccessToken)
    CF_TEXT(UAARefreshToken, SetUAARefreshToken, RefreshToken)
    CF_TEXT(SSHOAuthClient, SetSSHOAuthClient, SSHOAuthClient)
    CF_TEXT(Trace, SetTrace, Trace)
    CF_TEXT(ColorEnabled, SetColorEnabled, ColorEnabled)
    CF_TEXT(Locale, SetLocale, Locale)
    CF_TEXT(MinCFCLIVersion, SetMinCFCLIVersion, MinCLIVersion)
    CF_TEXT(MinRecommendedCFCLIVersion, SetMinRecommendedCFCLIVersion, MinRecommendedCLIVersion)

    bool HasAPIEndpoint() const override {
        // Both values are required, so a target saved without its API version does not count as an
        // endpoint yet.
        return cf_->Read([](const CFConfigData& d) { return !d.APIVersion.empty() && !d.Target.empty(); });
    }

    std::string DopplerEndpoint() const override {
        return cf_->Read([](const CFConfigData& d) {
            // A stored endpoint takes precedence; what follows is only the fallback.
            if (!d.DopplerEndPoint.empty()) return d.DopplerEndPoint;
            std::string derived = d.LoggregatorEndPoint;
            if (const auto at = derived.find("loggregator"); at != std::string::npos) {
                derived.replace(at, std::string_view("loggregator").size(), "doppler");
            }
            return derived;
        });
    }
    // Storing an empty string makes the getter derive the address from the Loggregator endpoint
    // again.
    void SetDopplerEndpoint(const std::string& endpoint) override {
        cf_->Write([&](CFConfigData& d) { d.DopplerEndPoint = endpoint; }, &CFConfigData::DopplerEndPoint);
    }

    // Tests only that an access token is stored. Its expiry is not examined, so an expired token
    // still counts as logged in.
    bool IsLoggedIn() const override {
        return cf_->Read([](const CFConfigData& d) { return !d.AccessToken.empty(); });
    }
    // The three user getters decode the current access token on each call, so they follow
    // SetUAAToken and ClearSession with no state of their own to update. The token is copied out
    // first and decoded after the read has finished.
    std::string UserEmail() const override { return DecodeUserClaims(UAAToken()).Email; }
    std::string UserGUID() const override { return DecodeUserClaims(UAAToken()).UserGUID; }
    std::string Username() const override { return DecodeUserClaims(UAAToken()).Username; }

    core_config::OrganizationFields OrganizationFields() const override {
        return cf_->Read([](const CFConfigData& d) { return ToOrganizationFields(d.OrganizationFields); });
    }
    void SetOrganizationFields(const core_config::OrganizationFields& org) override {
        // The file's record keeps organizations in a type of its own, so values are converted here
        // on the way in and by ToOrganizationFields on the way out. Spaces need no such step.
        cf_->Write([&](CFConfigData& d) { d.OrganizationFields = ToCFOrganizationFields(org); },
                   &CFConfigData::OrganizationFields);
    }
    // Needs GUID and name together; an organization with only one of them is treated as not set.
    // HasSpace follows the same rule.
    bool HasOrganization() const override {
        return cf_->Read([](const CFConfigData& d) {
            return !d.OrganizationFields.GUID.empty() && !d.OrganizationFields.Name.empty();
        });
    }

    core_config::SpaceFields SpaceFields() const override {
        return cf_->Read([](const CFConfigData& d) { return d.SpaceFields; });
    }
    void SetSpaceFields(const core_config::SpaceFields& space) override {
        cf_->Write([&](CFConfigData& d) { d.SpaceFields = space; }, &CFConfigData::SpaceFields);
    }
    bool HasSpace() const override {
        return cf_->Read([](const CFConfigData& d) { return !d.SpaceFields.GUID.empty() && !d.SpaceFields.Name.empty(); });
    }

    bool IsSSLDisabled() const override {
        return cf_->Read([](const CFConfigData& d) { return d.SSLDisabled; });
    }
    void SetSSLDisabled(bool disabled) override {
        cf_->Write([&](CFConfigData& d) { d.SSLDisabled = disabled; }, &CFConfigData::SSLDisabled);
    }

    // Both files.
    void ReloadCF() override {
        // A new repository, because whether the file exists decides what a
        // first save writes.
        cf_->Load();
        cf_ = std::make_unique<cfConfigRepository>(cfPersistor_, handler_);
    }
    // The Cloud Foundry repository is replaced by a new object, while the host's repository is
    // reset in place.
    void Reload() override {
        ReloadCF();
        nb_.Reload();
    }

    // Drops tokens, account, organization and space, but leaves region and API endpoint, so a
    // later login can use the same target. Each file gets a single Write that covers all its
    // cleared members.
    void ClearSession() override {
        cf_->Write(
            [](CFConfigData& d) {
                d.AccessToken.clear();
                d.RefreshToken.clear();
                d.OrganizationFields = {};
                d.SpaceFields = {};
            },
            &CFConfigData::AccessToken, &CFConfigData::RefreshToken, &CFConfigData::OrganizationFields,
            &CFConfigData::SpaceFields);
        nb_.Write(
            [](NBConfigData& d) {
                d.IAMToken.clear();
                d.IAMRefreshToken.clear();
                d.Account = {};
            },
            &NBConfigData::IAMToken, &NBConfigData::IAMRefreshToken, &NBConfigData::Account);
    }
    // The counterpart of ClearSession: it forgets the target and region but keeps the tokens. The
    // API version stays stored, yet HasAPIEndpoint turns false because the target is empty.
    void ClearAPIInfo() override {
        SetAPIEndpoint("");
        nb_.Write([](NBConfigData& d) { d.Region.clear(); }, &NBConfigData::Region);
    }

private:
    // Members are initialized in the order declared here. The first two must stay ahead of cf_,
    // whose initializer reads them, and handler_ must stay ahead of nb_, whose initializer moves
    // from the constructor's parameter.
    std::shared_ptr<configuration::Persistor> cfPersistor_;
    ErrorHandler handler_;
    std::unique_ptr<cfConfigRepository> cf_;
    nbConfigRepository nb_;
};

#undef HOST_TEXT
#undef CF_TEXT
#undef TEXT_SETTING

}  // namespace

std::unique_ptr<ReadWriter> NewCoreConfig(ErrorHandler handler) {
    return NewCoreConfigFromPath(configuration::CFConfigFilePath(), configuration::ConfigFilePath(),
                                 std::move(handler));
}

// The Cloud Foundry path comes first and the host's second. Both are plain strings, so the
// compiler does not notice if they are swapped.
std::unique_ptr<ReadWriter> NewCoreConfigFromPath(const std::string& cfConfigPath, const std::string& nbConfigPath,
                                                  ErrorHandler handler) {
    return NewCoreConfigFromPersistor(std::make_shared<CFDiskPersistor>(cfConfigPath),
                                      std::make_shared<configuration::DiskPersistor>(nbConfigPath), std::move(handler));
}

// Takes any storage, which lets tests keep both files in memory.
std::unique_ptr<ReadWriter> NewCoreConfigFromPersistor(std::shared_ptr<configuration::Persistor> cfPersistor,
                                                       std::shared_ptr<configuration::Persistor> nbPersistor,
                                                       ErrorHandler handler) {
    return std::make_unique<configRepository>(std::move(cfPersistor), std::move(nbPersistor), std::move(handler));
}

}  // namespace core_config
