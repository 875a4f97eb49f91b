/*
 * Keeps the version list as ready JSON behind a mutex, so it can be read while another thread
 * replaces it. Plain version texts pass through setVersions, which makes up their dates; other
 * arrays are stored as they come.
 */
#include "plugin_repository.h"

#include <ctime>

namespace sim {

namespace {

std::string daysAgo(int days) {
    std::time_t when = std::time(nullptr) - static_cast<std::time_t>(days) * 86400;
    std::tm utc{};
    gmtime_r(&when, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

}  // namespace

PluginRepository::PluginRepository(const std::vector<std::string>& versions) { setVersions(versions); }

void PluginRepository::setVersions(const std::vector<std::string>& versions) {
    Json list = Json::array();
    int age = static_cast<int>(versions.size());
    // Dates lie a week apart and end today: three versions get 14, 7 and 0 days ago.
    for (const std::string& version : versions) list.push_back(Json{{"version", version}, {"updated", daysAgo(--age * 7)}});
    std::lock_guard lock(mutex_);
    list_ = std::move(list);
}

Reply PluginRepository::VersionList() const {
    std::lock_guard lock(mutex_);
    return JSONReply(200, list_);
}

std::expected<void, std::string> PluginRepository::Replace(const std::string& json) {
    Json document = Json::parse(json, nullptr, false);
    // With exceptions off, malformed text parses to a discarded value, which is no array either.
    if (!document.is_array()) return std::unexpected("expected a JSON array of versions");
    bool allTexts = true;
    for (const Json& entry : document) allTexts = allTexts && entry.is_string();
    if (allTexts) {
        // setVersions locks the mutex itself, so it must not be held here.
        setVersions(document.get<std::vector<std::string>>());
        return {};
    }
    std::lock_guard lock(mutex_);
    list_ = std::move(document);
    return {};
}

}  // namespace sim
