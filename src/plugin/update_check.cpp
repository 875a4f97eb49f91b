/*
 * Tells the user when a newer plug-in version is published. CheckPluginVersion compares the
 * running version with getLatestPluginVersion, which answers from two settings, a version text and
 * the time it was checked, while they are fresh. Otherwise it fetches the list and writes both
 * settings back through remember. Cached and fetched texts both go through getVersion, and a text
 * it rejects counts as no answer. A failed fetch or save is written to the trace and the command
 * goes on.
 */
#include "plugin/update_check.h"

#include <cctype>

#include "plugin/commands/services.h"
#include "plugin/plugin.h"
#include "plugin/session/configuration.h"
#include "sdk/common/encoding/integers.h"
#include "sdk/common/rest/client.h"
#include "sdk/common/time/rfc3339.h"
#include "sdk/common/url/parts.h"
#include "sdk/nubira/configuration/deployment.h"
#include "sdk/nubira/terminal/color.h"
#include "sdk/nubira/trace/logger.h"

namespace pel {

namespace {

// One entry of the repository's list. Version stays text until getVersion reads it; Updated is
// used only in the trace line.
struct PublishedVersion {
    std::string Version;
    std::string Updated;
};
constexpr auto JSONFields(const PublishedVersion*) {
    return json::Fields(json::Field("version", &PublishedVersion::Version),
                        json::Field("updated", &PublishedVersion::Updated));
}

// The first part that differs decides, so 0.1.250 is lower than 0.2.0 although its build is
// larger. Equal versions are not lower, which keeps the notice away when the plug-in is up to
// date.
bool lower(const pluginsdk::VersionType& a, const pluginsdk::VersionType& b) {
    if (a.Major != b.Major) return a.Major < b.Major;
    if (a.Minor != b.Minor) return a.Minor < b.Minor;
    return a.Build < b.Build;
}

std::string readable(const std::vector<PublishedVersion>& list) {
    std::string out = "[";
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0) out += ' ';
        out += "{" + list[i].Version + " " + list[i].Updated + "}";
    }
    return out + "]";
}

// The repository's latest version as it wrote it, or nothing when the
// repository did not give a usable answer.
std::optional<std::string> fetchLatest(pluginsdk::PluginContext& context, const Runtime& runtime) {
    const std::string url = PluginListURL(IsStaging(context));
    rest::Client client;
    client.HTTPClient = runtime.httpClient(rest::Purpose::Other);
    trace::Logger().Println("calling plugin list endpoint: " + url);
    std::vector<PublishedVersion> versions;
    // The limit bounds how long a slow repository can hold up the command.
    const rest::DoResult result = client.Do(rest::NewRequest("GET", url).Timeout(std::chrono::seconds(3)), versions);
    if (!result.Ok()) {
        trace::Logger().Println("failed to get plugin versions: " + result.error->message);
        return std::nullopt;
    }
    trace::Logger().Println("located pel versions: " + readable(versions));
    // The last entry is taken as the latest without comparing it to the others, so the result
    // depends on the order of the list: 0.1.200 followed by 0.1.230 gives 0.1.230. A last entry
    // such as "1.2" makes the whole answer unusable.
    if (versions.empty() || !getVersion(versions.back().Version)) return std::nullopt;
    return versions.back().Version;
}

// Stores the answer of a check with the time it was asked. A failed check is
// stored too: a repository that does not answer would otherwise cost its time
// limit on every command until it answers again.
void remember(pluginsdk::PluginContext& context, const Runtime& runtime, const std::string& version) {
    pluginsdk::PluginConfig& settings = context.PluginConfig();
    // A cache that cannot be saved costs only a check next time; the
    // command goes on either way.
    Status cached = session::SetConfig(session::LatestVersionValueFlag, version, settings);
    // The time is written only after the version was stored. The other way round, a failed save
    // could leave an old version marked as just checked, and it would be believed for another day.
    if (cached) cached = session::SetConfig(session::LatestVersionCheckedFlag, timing::FormatRFC3339(runtime.now()), settings);
    if (!cached) trace::Logger().Println("could not cache the latest version: " + cached.error().message);
}

}  // namespace

Result<pluginsdk::VersionType> getVersion(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const auto dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (parts.size() != 3) return Fail("could not parse version string");
    // A part that cannot be read does not fail the whole: "1.2.x" becomes 1.2.0.
    const auto number = [](std::string_view part) {
        return encoding::ParseInteger<std::int64_t>(part, {.minusAfterPlus = true}).value_or(0);
    };
    return pluginsdk::VersionType{number(parts[0]), number(parts[1]), number(parts[2])};
}

bool IsStaging(pluginsdk::PluginContext& context) {
    const std::string stagingHost = configuration::DeploymentValue(configuration::Deployment::StagingPlatformHost);
    // The empty check is needed because find("") matches at position 0, which would make every
    // endpoint count as staging.
    return !stagingHost.empty() && context.APIEndpoint().find(stagingHost) != std::string::npos;
}

std::string PluginListURL(bool staging) {
    std::string url = session::PluginEndpointDefault();
    if (!staging) return url;
    // The staging label goes after the host's first label.
    if (!url.starts_with("https://")) return url;
    const std::string_view authority = url::AuthorityOf(url);
    const std::size_t dot = authority.find('.');
    if (dot == std::string_view::npos) return url;
    const std::size_t at = static_cast<std::size_t>(authority.data() - url.data()) + dot + 1;
    const std::string label = configuration::DeploymentValue(configuration::Deployment::StagingLabel);
    return url.substr(0, at) + label + "." + url.substr(at);
}

pluginsdk::VersionType getLatestPluginVersion(pluginsdk::PluginContext& context, const Runtime& runtime) {
    pluginsdk::PluginConfig& settings = context.PluginConfig();
    const std::string cached = session::GetConfigWithDefault(session::LatestVersionValueFlag, "", settings);
    const std::string checked = session::GetConfigWithDefault(session::LatestVersionCheckedFlag, "", settings);
    std::optional<pluginsdk::VersionType> result;
    if (!cached.empty() && !checked.empty()) {
        trace::Logger().Println("Located cached latest version: " + cached + " @ " + checked);
        if (auto when = timing::ParseRFC3339(checked)) {
            const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(runtime.now() - *when).count();
            // The limit itself still counts as fresh: 86400 s passes and 86401 s does not. A check
            // time ahead of the clock gives a negative age and passes too.
            if (elapsed <= session::LatestVersionCheckThresh) {
                trace::Logger().Println("Cache is still valid, returning value: " + cached);
                if (auto version = getVersion(cached)) result = *version;
            }
        }
    }
    // Reached without a result when either setting is empty, the time cannot be parsed, the answer
    // is too old, or the cached version does not have three parts.
    if (!result) {
        std::optional<std::string> fetched = fetchLatest(context, runtime);
        if (!fetched) {
            // What was known before the failed check stays the best answer.
            fetched = getVersion(cached) ? cached : std::string("0.0.0");
            trace::Logger().Println("no answer from the plugin repository; keeping " + *fetched + " for a day");
        }
        remember(context, runtime, *fetched);
        result = getVersion(*fetched).value_or(pluginsdk::VersionType{});
    }
    trace::Logger().Println("latest version is " + result->String());
    return *result;
}

bool UpdateCheckTurnedOff() {
    std::string value = configuration::DeploymentValue(configuration::Deployment::UpdateCheck);
    // Lower-casing makes "OFF" work like "off". The cast to unsigned char is required because
    // std::tolower is undefined for negative values other than EOF.
    for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return value == "off" || value == "false" || value == "0";
}

void PelPlugin::CheckPluginVersion(commands::Services& services) {
    // Comes first, so that a check turned off touches neither the cache nor the network.
    if (UpdateCheckTurnedOff()) {
        trace::Logger().Println("update check turned off by PELORIN_UPDATE_CHECK");
        return;
    }
    pluginsdk::PluginContext& context = services.context;
    terminal::UI& out = services.ui;
    const pluginsdk::VersionType current = GetMetadata().Version;
    const pluginsdk::VersionType latest = getLatestPluginVersion(context, services.runtime);
    if (!lower(current, latest)) return;
    // The repository named after -r has to match the platform the version list was chosen for.
    const std::string command = IsStaging(context) ? "nb plugin update pelorin-service -r stage"
                                                   : "nb plugin update pelorin-service -r Nubira";
    out.Say("\nPlugin version " + terminal::EntityNameColor(latest.String()) +
            " is now available. To update please run: " + terminal::CommandColor(command) + "\n");
}

}  // namespace pel
