/*
 * Implements the Cloud Foundry getters and setters on top of a cfConfigRepository. Getters pass a
 * small function to read(), setters pass one to write() along with the members it changes, and
 * both fetch the repository through current(). ReloadCF swaps that repository for a new one, so no
 * method should hold on to current_ directly without the lock. User details are not stored but
 * decoded from the access token when asked for.
 */
#include "sdk/nubira/configuration/core_config/cf_config_adapter.h"

#include "sdk/nubira/configuration/core_config/user_claims.h"

namespace core_config {

// Getter and setter bodies for a plain text member of the file's record.
#define CF_TEXT_FIELD(Getter, Setter, member)                                     \
    std::string cfConfigAdapter::Getter() const {                                 \
        return read([](const CFConfigData& d) { return d.member; });              \
    }                                                                             \
    void cfConfigAdapter::Setter(const std::string& value) {                      \
        write([&](CFConfigData& d) { d.member = value; }, &CFConfigData::member); \
    }

// current_ is built from persistor_ and handler_, which works because the class declares them
// before it. Both are kept so that ReloadCF can build another repository.
cfConfigAdapter::cfConfigAdapter(std::shared_ptr<configuration::Persistor> persistor, ErrorHandler handler)
    : persistor_(std::move(persistor)),
      handler_(std::move(handler)),
      current_(std::make_shared<cfConfigRepository>(persistor_, handler_)) {}

// Returns a shared pointer by value, so a caller's repository stays alive even if ReloadCF
// replaces it in the meantime.
std::shared_ptr<cfConfigRepository> cfConfigAdapter::current() const {
    std::lock_guard lock(currentMutex_);
    return current_;
}

// The interface's names and the file's differ in places: here APIEndpoint is stored as Target, and
// further down UAAToken is stored as AccessToken.
CF_TEXT_FIELD(APIEndpoint, SetAPIEndpoint, Target)
CF_TEXT_FIELD(APIVersion, SetAPIVersion, APIVersion)
CF_TEXT_FIELD(AuthenticationEndpoint, SetAuthenticationEndpoint, AuthorizationEndpoint)
CF_TEXT_FIELD(LoggregatorEndpoint, SetLoggregatorEndpoint, LoggregatorEndPoint)
CF_TEXT_FIELD(UAAEndpoint, SetUAAEndpoint, UaaEndpoint)
CF_TEXT_FIELD(RoutingAPIEndpoint, SetRoutingAPIEndpoint, RoutingAPIEndpoint)
CF_TEXT_FIELD(UAAToken, SetUAAToken, AccessToken)
CF_TEXT_FIELD(UAARefreshToken, SetUAARefreshToken, RefreshToken)
CF_TEXT_FIELD(SSHOAuthClient, SetSSHOAuthClient, SSHOAuthClient)
CF_TEXT_FIELD(Trace, SetTrace, Trace)
CF_TEXT_FIELD(ColorEnabled, SetColorEnabled, ColorEnabled)
CF_TEXT_FIELD(Locale, SetLocale, Locale)
CF_TEXT_FIELD(MinCFCLIVersion, SetMinCFCLIVersion, MinCLIVersion)
CF_TEXT_FIELD(MinRecommendedCFCLIVersion, SetMinRecommendedCFCLIVersion, MinRecommendedCLIVersion)

#undef CF_TEXT_FIELD

bool cfConfigAdapter::HasAPIEndpoint() const {
    // Both values are needed; an endpoint without its API version does not count.
    return read([](const CFConfigData& d) { return !d.APIVersion.empty() && !d.Target.empty(); });
}

std::string cfConfigAdapter::DopplerEndpoint() const {
    return read([](const CFConfigData& d) {
        if (!d.DopplerEndPoint.empty()) return d.DopplerEndPoint;
        std::string derived = d.LoggregatorEndPoint;
        if (const auto at = derived.find("loggregator"); at != std::string::npos) {
            // Only the first occurrence is replaced, so "loggregator.loggregator.example" becomes
            // "doppler.loggregator.example". A text without the word is returned unchanged, and an
            // empty one stays empty.
            derived.replace(at, std::string_view("loggregator").size(), "doppler");
        }
        return derived;
    });
}

void cfConfigAdapter::SetDopplerEndpoint(const std::string& endpoint) {
    write([&](CFConfigData& d) { d.DopplerEndPoint = endpoint; }, &CFConfigData::DopplerEndPoint);
}

bool cfConfigAdapter::IsLoggedIn() const {
    // Tests only that a token is present; an expired or malformed one still counts as logged in.
    return read([](const CFConfigData& d) { return !d.AccessToken.empty(); });
}

// The token is decoded anew on each call, so the answer follows SetUAAToken at once. A token that
// cannot be decoded gives an empty string.
std::string cfConfigAdapter::UserEmail() const { return DecodeUserClaims(UAAToken()).Email; }

std::string cfConfigAdapter::UserGUID() const { return DecodeUserClaims(UAAToken()).UserGUID; }

std::string cfConfigAdapter::Username() const { return DecodeUserClaims(UAAToken()).Username; }

OrganizationFields cfConfigAdapter::OrganizationFields() const {
    return read([](const CFConfigData& d) { return ToOrganizationFields(d.OrganizationFields); });
}

// The parameter type is qualified because inside the class the plain name means the getter.
void cfConfigAdapter::SetOrganizationFields(const core_config::OrganizationFields& org) {
    write([&](CFConfigData& d) { d.OrganizationFields = ToCFOrganizationFields(org); },
          &CFConfigData::OrganizationFields);
}

bool cfConfigAdapter::HasOrganization() const {
    return read(
        [](const CFConfigData& d) { return !d.OrganizationFields.GUID.empty() && !d.OrganizationFields.Name.empty(); });
}

SpaceFields cfConfigAdapter::SpaceFields() const {
    return read([](const CFConfigData& d) { return d.SpaceFields; });
}

void cfConfigAdapter::SetSpaceFields(const core_config::SpaceFields& space) {
    write([&](CFConfigData& d) { d.SpaceFields = space; }, &CFConfigData::SpaceFields);
}

bool cfConfigAdapter::HasSpace() const {
    return read([](const CFConfigData& d) { return !d.SpaceFields.GUID.empty() && !d.SpaceFields.Name.empty(); });
}

bool cfConfigAdapter::IsSSLDisabled() const {
    return read([](const CFConfigData& d) { return d.SSLDisabled; });
}

void cfConfigAdapter::SetSSLDisabled(bool disabled) {
    write([&](CFConfigData& d) { d.SSLDisabled = disabled; }, &CFConfigData::SSLDisabled);
}

void cfConfigAdapter::ReloadCF() {
    current()->Load();
    // Built before the lock is taken, since the constructor asks the persistor whether the file
    // exists. The mutex then covers just the pointer swap.
    auto fresh = std::make_shared<cfConfigRepository>(persistor_, handler_);
    std::lock_guard lock(currentMutex_);
    current_ = std::move(fresh);
}

void cfConfigAdapter::ClearSession() {
    // The four fields are cleared in one write, so they change together. The member list must
    // match what the function clears, because it tells the repository which keys changed. The
    // endpoints are left alone.
    write(
        [](CFConfigData& d) {
            d.AccessToken.clear();
            d.RefreshToken.clear();
            d.OrganizationFields = {};
            d.SpaceFields = {};
        },
        &CFConfigData::AccessToken, &CFConfigData::RefreshToken, &CFConfigData::OrganizationFields,
        &CFConfigData::SpaceFields);
}

std::unique_ptr<CFConfigReadWriter> createCFConfigAdapterFromPersistor(
    std::shared_ptr<configuration::Persistor> persistor, ErrorHandler handler) {
    return std::make_unique<cfConfigAdapter>(std::move(persistor), std::move(handler));
}

}  // namespace core_config
