/*
 * Logs in and out and sets the language, keeping all results in the host configuration that
 * plug-ins read. A login checks its flags, sets the endpoints and region, authenticates with one
 * of three grants, and then fills in account, org and space. The order matters: the authentication
 * repository works on the configuration, and the account comes from the token that a successful
 * login leaves there.
 */
#include "session_commands.h"

#include <cstdint>
#include <iostream>
#include <regex>

#include "command_line.h"
#include "host.h"
#include "sdk/common/file_helpers/secret_file.h"
#include "sdk/common/platform/terminal.h"
#include "sdk/nubira/authentication/iam_auth_repository.h"
#include "sdk/nubira/configuration/core_config/iam_token.h"
#include "sdk/nubira/terminal/ui.h"

namespace nb {

namespace {

// The platform's UAA answers on the same domain as its API, under "uaa".
std::string uaaEndpointFor(const std::string& apiEndpoint) {
    // The first host label is replaced, so a host "api.region.domain" becomes "uaa.region.domain".
    // An endpoint without a dot, such as one on localhost, does not match and is returned
    // unchanged.
    static const std::regex firstLabel(R"((^https?://)[^\.]+(\..+)+)");
    return std::regex_replace(apiEndpoint, firstLabel, "$1uaa$2");
}

// Organisations and spaces have no service to look them up here; a GUID
// derived from the name keeps them the same from one login to the next.
std::string guidFor(const std::string& kind, const std::string& name) {
    // The two hashes run over the same text and differ only in their start values, which gives 128
    // bits for the GUID. Changing a start value or the text would give every org and space a new
    // GUID at the next login.
    uint64_t hashes[2] = {14695981039346656037ull, 1099511628211ull * 31};
    for (uint64_t& hash : hashes)
        for (unsigned char c : kind + "/" + name) hash = (hash ^ c) * 1099511628211ull;
    char text[40];
    // The first hash fills the groups of 8, 4 and 4 digits and the second those of 4 and 12. With
    // the dashes that is 36 characters, which fits the buffer with its terminator.
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx", unsigned(hashes[0] >> 32),
                  unsigned(hashes[0] >> 16) & 0xffff, unsigned(hashes[0]) & 0xffff, unsigned(hashes[1] >> 48),
                  static_cast<unsigned long long>(hashes[1] & 0xffffffffffffull));
    return text;
}

// "--apikey @FILE" keeps the key out of the process list and the shell history.
std::string apiKeyFrom(const std::string& value) {
    if (!value.starts_with("@")) return value;
    Result<std::string> key = file_helpers::ReadSecretFile(value.substr(1));
    if (!key) ExitFailed("Cannot read the API key: " + key.error().message);
    // An empty file is reported here, before a login is tried with an empty key.
    if (key->empty()) ExitFailed("Cannot read the API key: " + value.substr(1) + " is empty");
    return *key;
}

// Reads everything back from the configuration, so it shows what was set and not what was typed.
void showTarget(const core_config::ReadWriter& config) {
    core_config::Account account = config.Account();
    std::cout << "\nAPI endpoint:   " + config.APIEndpoint() + "\n" + "Region:         " + config.Region() + "\n" +
                     "User:           " + config.Username() + "\n" + "Account:        " + account.Name + " (" +
                     account.GUID + ")\n" + "Org:            " + config.OrganizationFields().Name + "\n" +
                     "Space:          " + config.SpaceFields().Name + "\n"
              << std::flush;
}

}  // namespace

int LoginCommand(const std::vector<std::string>& args) {
    auto line = ParseCommandLine(args, {"a", "apikey", "u", "p", "passcode", "r", "o", "s"});
    if (!line) ExitFailed(line.error());
    auto config = OpenHostConfig();
    // Without -a the endpoint from the configuration is used again, so a repeated login can leave
    // it out.
    std::string endpoint = line->Has("a") ? line->Flag("a") : config->APIEndpoint();
    while (endpoint.ends_with("/")) endpoint.pop_back();
    if (!endpoint.starts_with("http://") && !endpoint.starts_with("https://"))
        ExitFailed("Incorrect usage: give the API endpoint with -a, as an http or https URL");
    // Each Has counts as 0 or 1, so both no grant and two grants are refused. A -p without -u does
    // not count as a grant.
    int grants = line->Has("apikey") + line->Has("u") + line->Has("passcode");
    if (grants != 1) ExitFailed("Incorrect usage: log in with one of --apikey KEY, -u USER -p PASSWORD, --passcode CODE");

    std::cout << "API endpoint: " + endpoint + "\n";
    config->SetAPIEndpoint(endpoint);
    config->SetAPIVersion("2.0.0");
    config->SetAuthenticationEndpoint(uaaEndpointFor(endpoint));
    config->SetUAAEndpoint(uaaEndpointFor(endpoint));
    // Leaving out -r selects us-south again; the region of an earlier login is not kept.
    config->SetRegion(line->Has("r") ? line->Flag("r") : "us-south");

    std::cout << "Authenticating...\n" << std::flush;
    authentication::IAMAuthRepository iam(*config, rest::Client{});
    Status login;
    if (line->Has("apikey")) {
        login = iam.AuthenticateAPIKey(apiKeyFrom(line->Flag("apikey")));
    } else if (line->Has("passcode")) {
        login = iam.AuthenticateSSO(line->Flag("passcode"));
    } else {
        std::string password = line->Flag("p");
        // The prompt depends on whether -p was given, not on its value, so an explicitly empty
        // password is passed on without asking.
        if (!line->Has("p")) password = terminal::TerminalUI(platform::StdinFd, std::cout).AskForPassword("Password");
        login = iam.AuthenticatePassword(line->Flag("u"), password);
    }
    if (!login) ExitFailed(login.error().message);
    std::cout << "OK\n";

    std::string accountID = core_config::NewIAMTokenInfo(config->IAMToken()).Accounts.AccountID;
    config->SetAccount({accountID, config->Username() + "'s Account"});
    std::string org = line->Has("o") ? line->Flag("o") : "demo-org";
    std::string space = line->Has("s") ? line->Flag("s") : "dev";
    config->SetOrganizationFields({guidFor("org", org), org, {}});
    // The org is part of the hashed text, here "space/demo-org/dev" with the defaults, so spaces
    // of the same name in two orgs get different GUIDs.
    config->SetSpaceFields({guidFor("space", org + "/" + space), space, false});
    showTarget(*config);
    return 0;
}

int LogoutCommand(const std::vector<std::string>& args) {
    if (!args.empty()) ExitFailed("Incorrect usage: nb logout");
    std::cout << "Logging out...\n";
    OpenHostConfig()->ClearSession();
    std::cout << "OK\n";
    return 0;
}

int ConfigCommand(const std::vector<std::string>& args) {
    auto line = ParseCommandLine(args, {"locale"});
    // The parse result is tested first because the later tests read the parsed line, which does
    // not exist after an error. The parser's own message is replaced by this usage line.
    if (!line || !line->Has("locale") || !line->positional.empty()) ExitFailed("Incorrect usage: nb config --locale LOCALE");
    std::string locale = line->Flag("locale");
    // CLEAR is matched exactly; "clear" in small letters would be passed on as a locale.
    OpenHostConfig()->SetLocale(locale == "CLEAR" ? "" : locale);
    std::cout << "OK\n";
    return 0;
}

}  // namespace nb
