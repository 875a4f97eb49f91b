#include "faults.h"

#include <set>

#include "config_archive.h"

namespace sim {

namespace {

const std::pair<const char*, FaultKind> kindNames[] = {
    {"respond", FaultKind::respond},
    {"close", FaultKind::close},
    {"close-mid-body", FaultKind::closeMidBody},
    {"hang", FaultKind::hang},
};

// [{"name": "..\\evil.yml", "content": "text"}, ...] as a zip in that order.
std::expected<std::string, std::string> parseArchive(const Json& entries) {
    constexpr const char* shape = "archive must be an array of {\"name\": \"...\", \"content\": \"...\"}";
    if (!entries.is_array()) return std::unexpected(shape);
    std::vector<ArchiveEntry> files;
    for (const Json& entry : entries) {
        if (!entry.is_object()) return std::unexpected(shape);
        for (const auto& [key, value] : entry.items())
            if ((key != "name" && key != "content") || !value.is_string()) return std::unexpected(shape);
        const std::string name = entry.value("name", std::string());
        if (name.empty()) return std::unexpected(shape);
        files.push_back({name, entry.value("content", std::string()), name.ends_with('/') ? 0755u : 0644u});
    }
    return buildArchive(files);
}

std::expected<Fault, std::string> parseFault(const Json& object) {
    if (!object.is_object()) return std::unexpected("a fault must be a JSON object");
    static const std::set<std::string> known = {"method", "path",  "pathPrefix", "status", "body",
                                                "contentType", "delay", "action", "times", "archive"};
    for (const auto& [key, value] : object.items())
        if (!known.contains(key)) return std::unexpected("unknown fault field '" + key + "'");
    Fault fault;
    auto text = [&](const char* key, std::string* out) -> bool {
        auto it = object.find(key);
        if (it == object.end()) return true;
        if (!it->is_string()) return false;
        *out = it->get<std::string>();
        return true;
    };
    std::string action;
    if (!text("method", &fault.method) || !text("path", &fault.path) || !text("pathPrefix", &fault.pathPrefix) ||
        !text("contentType", &fault.contentType) || !text("action", &action))
        return std::unexpected("method, path, pathPrefix, contentType and action must be strings");
    if (auto it = object.find("status"); it != object.end()) {
        if (!it->is_number_integer() || *it < 100 || *it > 599) return std::unexpected("status must be 100 to 599");
        fault.status = it->get<int>();
    }
    if (auto it = object.find("body"); it != object.end()) {
        fault.body = it->is_string() ? it->get<std::string>() : dumpJson(*it);
        if (fault.contentType.empty()) fault.contentType = it->is_string() ? "text/plain" : "application/json";
    }
    if (auto it = object.find("archive"); it != object.end()) {
        if (fault.body) return std::unexpected("give body or archive, not both");
        auto archive = parseArchive(*it);
        if (!archive) return std::unexpected(archive.error());
        fault.body = std::move(*archive);
        if (fault.contentType.empty()) fault.contentType = "application/zip";
    }
    if (auto it = object.find("delay"); it != object.end()) {
        if (!it->is_number() || *it < 0) return std::unexpected("delay must be a number of seconds");
        fault.delaySeconds = it->get<double>();
    }
    if (auto it = object.find("times"); it != object.end()) {
        if (!it->is_number_integer() || *it < 1) return std::unexpected("times must be a positive integer");
        fault.remaining = it->get<int>();
    }
    if (!action.empty()) {
        bool found = false;
        for (auto [name, kind] : kindNames)
            if (action == name) fault.kind = kind, found = true;
        if (!found) return std::unexpected("unknown action '" + action + "'");
    }
    if (!fault.path.empty() && !fault.pathPrefix.empty()) return std::unexpected("give path or pathPrefix, not both");
    return fault;
}

}  // namespace

Reply Fault::reply() const {
    return Reply{status.value_or(200), contentType, body.value_or("")};
}

std::expected<std::vector<Fault>, std::string> parseFaults(const std::string& text) {
    Json document = Json::parse(text, nullptr, false);
    if (document.is_discarded()) return std::unexpected("the faults are not valid JSON");
    if (document.is_object() && document.contains("faults")) document = document["faults"];
    if (!document.is_array()) document = Json::array({document});
    std::vector<Fault> faults;
    for (const Json& object : document) {
        auto fault = parseFault(object);
        if (!fault) return std::unexpected(fault.error());
        faults.push_back(std::move(*fault));
    }
    return faults;
}

void FaultTable::add(std::vector<Fault> faults) {
    std::lock_guard lock(mutex_);
    for (Fault& fault : faults) faults_.push_back(std::move(fault));
}

void FaultTable::clear() {
    {
        std::lock_guard lock(mutex_);
        faults_.clear();
        ++generation_;
    }
    released_.notify_all();
}

std::optional<Fault> FaultTable::take(const std::string& method, const std::string& path) {
    std::lock_guard lock(mutex_);
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (!it->method.empty() && it->method != method) continue;
        if (!it->path.empty() && it->path != path) continue;
        if (!it->pathPrefix.empty() && !path.starts_with(it->pathPrefix)) continue;
        Fault fault = *it;
        if (it->remaining > 0 && --it->remaining == 0) faults_.erase(it);
        return fault;
    }
    return std::nullopt;
}

Json FaultTable::list() const {
    std::lock_guard lock(mutex_);
    Json list = Json::array();
    for (const Fault& fault : faults_) {
        Json entry = Json::object();
        for (auto [key, value] : {std::pair{"method", &fault.method}, std::pair{"path", &fault.path},
                                  std::pair{"pathPrefix", &fault.pathPrefix}})
            if (!value->empty()) entry[key] = *value;
        if (fault.status) entry["status"] = *fault.status;
        if (fault.body) entry["body"] = *fault.body, entry["contentType"] = fault.contentType;
        if (fault.delaySeconds > 0) entry["delay"] = fault.delaySeconds;
        for (auto [name, kind] : kindNames)
            if (kind == fault.kind) entry["action"] = name;
        if (fault.remaining > 0) entry["times"] = fault.remaining;
        list.push_back(entry);
    }
    return list;
}

void FaultTable::hang(std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    uint64_t start = generation_;
    released_.wait_for(lock, limit, [&] { return stopping_ || generation_ != start; });
}

void FaultTable::shutdown() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    released_.notify_all();
}

}  // namespace sim
