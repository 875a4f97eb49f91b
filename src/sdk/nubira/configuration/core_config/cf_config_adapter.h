/*
 * Declares the interface through which callers read and change the Cloud Foundry settings, and the
 * adapter that implements it over a repository. Calls go through the private read() and write()
 * templates, which take the present repository from current() and run a function on its record.
 * The repository is shared and replaceable: ReloadCF puts a new one in place under a mutex while
 * calls already running keep the old one. The factory at the end returns the adapter as the
 * interface, so callers need not know the class.
 */
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "sdk/nubira/configuration/core_config/cf_config.h"
#include "sdk/nubira/configuration/core_config/models.h"

namespace core_config {

// The Cloud Foundry half of the ReadWriter.
class CFConfigReadWriter {
public:
    // Virtual because the factory hands out a unique_ptr to this base, which destroys the adapter
    // through it.
    virtual ~CFConfigReadWriter() = default;

    virtual std::string APIEndpoint() const = 0;
    virtual std::string APIVersion() const = 0;
    // True only when both the endpoint and the API version are set.
    virtual bool HasAPIEndpoint() const = 0;
    virtual std::string AuthenticationEndpoint() const = 0;
    virtual std::string LoggregatorEndpoint() const = 0;
    // Falls back to a name derived from the logging endpoint when none was stored, so it can be
    // non-empty without a call of SetDopplerEndpoint.
    virtual std::string DopplerEndpoint() const = 0;
    virtual std::string UAAEndpoint() const = 0;
    virtual std::string RoutingAPIEndpoint() const = 0;
    virtual std::string UAAToken() const = 0;
    virtual std::string UAARefreshToken() const = 0;
    // Says that an access token is stored, not that the server would accept it.
    virtual bool IsLoggedIn() const = 0;
    // This and the next two come from the claims inside the access token. They have no setters;
    // they change with SetUAAToken and are empty when the token cannot be decoded.
    virtual std::string UserEmail() const = 0;
    virtual std::string UserGUID() const = 0;
    virtual std::string Username() const = 0;
    virtual std::string SSHOAuthClient() const = 0;
    // The type is written with its namespace because the method has the same name and hides it
    // inside the class.
    virtual core_config::OrganizationFields OrganizationFields() const = 0;
    // Needs both a GUID and a name, as HasSpace does; one without the other counts as none.
    virtual bool HasOrganization() const = 0;
    virtual core_config::SpaceFields SpaceFields() const = 0;
    virtual bool HasSpace() const = 0;
    virtual bool IsSSLDisabled() const = 0;
    virtual std::string Trace() const = 0;
    // Kept as text and not as a flag, so a value that was never set reads as empty and not as
    // false.
    virtual std::string ColorEnabled() const = 0;
    virtual std::string Locale() const = 0;
    virtual std::string MinCFCLIVersion() const = 0;
    virtual std::string MinRecommendedCFCLIVersion() const = 0;

    virtual void SetAPIEndpoint(const std::string& endpoint) = 0;
    virtual void SetAPIVersion(const std::string& version) = 0;
    virtual void SetAuthenticationEndpoint(const std::string& endpoint) = 0;
    virtual void SetLoggregatorEndpoint(const std::string& endpoint) = 0;
    // An empty string brings back the endpoint derived from the logging endpoint.
    virtual void SetDopplerEndpoint(const std::string& endpoint) = 0;
    virtual void SetUAAEndpoint(const std::string& endpoint) = 0;
    virtual void SetRoutingAPIEndpoint(const std::string& endpoint) = 0;
    // Also decides IsLoggedIn and the user's e-mail, GUID and name. The refresh token is separate
    // and is not touched.
    virtual void SetUAAToken(const std::string& token) = 0;
    virtual void SetUAARefreshToken(const std::string& token) = 0;
    virtual void SetSSHOAuthClient(const std::string& client) = 0;
    // Replaces the whole stored organisation, quota included. Reserved route ports have no place
    // in the argument, so they are lost from the file.
    virtual void SetOrganizationFields(const core_config::OrganizationFields& org) = 0;
    virtual void SetSpaceFields(const core_config::SpaceFields& space) = 0;
    virtual void SetSSLDisabled(bool disabled) = 0;
    virtual void SetTrace(const std::string& trace) = 0;
    virtual void SetColorEnabled(const std::string& enabled) = 0;
    virtual void SetLocale(const std::string& locale) = 0;
    virtual void SetMinCFCLIVersion(const std::string& version) = 0;
    virtual void SetMinRecommendedCFCLIVersion(const std::string& version) = 0;

    // Starts over with a repository that reads the file again.
    virtual void ReloadCF() = 0;
    // Forgets the UAA tokens, the organisation and the space.
    virtual void ClearSession() = 0;
};

// Presents a cfConfigRepository under the ReadWriter's names.
class cfConfigAdapter : public CFConfigReadWriter {
public:
    // Both arguments are kept for the adapter's lifetime, as each reload needs them again.
    cfConfigAdapter(std::shared_ptr<configuration::Persistor> persistor, ErrorHandler handler);

    std::string APIEndpoint() const override;
    std::string APIVersion() const override;
    bool HasAPIEndpoint() const override;
    std::string AuthenticationEndpoint() const override;
    std::string LoggregatorEndpoint() const override;
    std::string DopplerEndpoint() const override;
    std::string UAAEndpoint() const override;
    std::string RoutingAPIEndpoint() const override;
    std::string UAAToken() const override;
    std::string UAARefreshToken() const override;
    bool IsLoggedIn() const override;
    std::string UserEmail() const override;
    std::string UserGUID() const override;
    std::string Username() const override;
    std::string SSHOAuthClient() const override;
    core_config::OrganizationFields OrganizationFields() const override;
    bool HasOrganization() const override;
    core_config::SpaceFields SpaceFields() const override;
    bool HasSpace() const override;
    bool IsSSLDisabled() const override;
    std::string Trace() const override;
    std::string ColorEnabled() const override;
    std::string Locale() const override;
    std::string MinCFCLIVersion() const override;
    std::string MinRecommendedCFCLIVersion() const override;

    void SetAPIEndpoint(const std::string& endpoint) override;
    void SetAPIVersion(const std::string& version) override;
    void SetAuthenticationEndpoint(const std::string& endpoint) override;
    void SetLoggregatorEndpoint(const std::string& endpoint) override;
    void SetDopplerEndpoint(const std::string& endpoint) override;
    void SetUAAEndpoint(const std::string& endpoint) override;
    void SetRoutingAPIEndpoint(const std::string& endpoint) override;
    void SetUAAToken(const std::string& token) override;
    void SetUAARefreshToken(const std::string& token) override;
    void SetSSHOAuthClient(const std::string& client) override;
    void SetOrganizationFields(const core_config::OrganizationFields& org) override;
    void SetSpaceFields(const core_config::SpaceFields& space) override;
    void SetSSLDisabled(bool disabled) override;
    void SetTrace(const std::string& trace) override;
    void SetColorEnabled(const std::string& enabled) override;
    void SetLocale(const std::string& locale) override;
    void SetMinCFCLIVersion(const std::string& version) override;
    void SetMinRecommendedCFCLIVersion(const std::string& version) override;

    void ReloadCF() override;
    void ClearSession() override;

private:
    // Runs f on the settings record and returns its result by value, since a plain auto return
    // type drops references. The shared pointer from current() lives until the call ends, so a
    // reload on another thread cannot destroy the repository under it.
    template <class F>
    auto read(F&& f) const {
        return current()->Read(std::forward<F>(f));
    }
    // f changes the record, and the member pointers after it name the fields it changed. Keep the
    // two in step when adding a setter.
    template <class F, class... Members>
    void write(F&& f, Members... changed) {
        current()->Write(std::forward<F>(f), changed...);
    }
    // Takes currentMutex_, so it must not be called with that mutex held: std::mutex cannot be
    // locked twice by one thread.
    std::shared_ptr<cfConfigRepository> current() const;

    // Shared with each repository built here, so a reload reads through the same persistor.
    std::shared_ptr<configuration::Persistor> persistor_;
    ErrorHandler handler_;
    mutable std::mutex currentMutex_;  // guards the swap in ReloadCF
    // Read and replaced only under currentMutex_ once the constructor has finished; use current()
    // to get it.
    std::shared_ptr<cfConfigRepository> current_;
};

// The persistor must not be null, because building the first repository asks it whether the file
// exists.
std::unique_ptr<CFConfigReadWriter> createCFConfigAdapterFromPersistor(
    std::shared_ptr<configuration::Persistor> persistor, ErrorHandler handler);

}  // namespace core_config
