/*
 * Turns JSON descriptions into faults and keeps them in a table guarded by one mutex. ParseFaults
 * validates its whole input and returns the faults for FaultTable::Add. The three Take methods
 * share takeFirst, which picks the earliest match and uses up one of its times. Hang blocks its
 * caller on a condition variable tied to the same mutex, until Clear, Shutdown or its time limit
 * ends the wait.
 */
#include "faults.h"

#include <set>

#include "config_archive.h"

namespace sim {

namespace {

// Used in both directions: parseFault turns a name into a kind and List turns the kind back into a
// name. A kind without a row here could not be requested by name and would be listed without an
// action.
const std::pair<const char*, FaultKind> KindNames[] = {
    {"respond", FaultKind::Respond},
    {"close", FaultKind::Close},
    {"close-mid-body", FaultKind::CloseMidBody},
    {"hang", FaultKind::Hang},
    {"provision-fail", FaultKind::ProvisionFail},
    {"deploy-stall", FaultKind::DeployStall},
};

// Separates faults matched by worker or cluster from those matched by request; Take passes over
// the former, even when they have no method or path.
bool aboutRecords(FaultKind kind) { return kind == FaultKind::ProvisionFail || kind == FaultKind::DeployStall; }

// The fields each fault about records takes; a request's fields would never apply to it.
std::expected<void, std::string> checkRecordFields(const Json& object, FaultKind kind) {
    // The caller passes only the two kinds about records, so anything but ProvisionFail is
    // DeployStall here.
    const bool worker = kind == FaultKind::ProvisionFail;
    const std::set<std::string> allowed =
        worker ? std::set<std::string>{"action", "worker", "message", "times"} : std::set<std::string>{"action", "cluster", "times"};
    for (const auto& [key, value] : object.items())
        if (!allowed.contains(key))
            return std::unexpected(std::string(worker ? "provision-fail" : "deploy-stall") + " takes no '" + key + "'");
    return {};
}

// [{"name": "..\\evil.yml", "content": "text"}, ...] as a zip in that order.
std::expected<std::string, std::string> parseArchive(const Json& entries) {
    constexpr const char* shape = "archive must be an array of {\"name\": \"...\", \"content\": \"...\"}";
    if (!entries.is_array()) return std::unexpected(shape);
    std::vector<ArchiveEntry> files;
    for (const Json& entry : entries) {
        if (!entry.is_object()) return std::unexpected(shape);
        for (const auto& [key, value] : entry.items())
            if ((key != "name" && key != "content") || !value.is_string()) return std::unexpected(shape);
        // A missing name reads as empty and is refused, while missing content is accepted and
        // makes an empty entry.
        const std::string name = entry.value("name", std::string());
        if (name.empty()) return std::unexpected(shape);
        files.push_back({name, entry.value("content", std::string()), name.ends_with('/') ? 0755u : 0644u});
    }
    return BuildArchive(files);
}

std::expected<Fault, std::string> parseFault(const Json& object) {
    if (!object.is_object()) return std::unexpected("a fault must be a JSON object");
    static const std::set<std::string> known = {"method", "path",  "pathPrefix", "status",  "body",   "contentType",
                                                "delay",  "action", "times",     "archive", "worker", "cluster",
                                                "message", "headers"};
    // Unknown fields are refused because a misspelt filter would otherwise be ignored: with
    // "pathprefix" dropped, the fault would match requests on all paths.
    for (const auto& [key, value] : object.items())
        if (!known.contains(key)) return std::unexpected("unknown fault field '" + key + "'");
    Fault fault;
    // Returns false only for a value that is not a string. An absent key succeeds and leaves the
    // default in *out.
    auto text = [&](const char* key, std::string* out) -> bool {
        auto it = object.find(key);
        if (it == object.end()) return true;
        if (!it->is_string()) return false;
        *out = it->get<std::string>();
        return true;
    };
    std::string action;
    if (!text("method", &fault.method) || !text("path", &fault.path) || !text("pathPrefix", &fault.pathPrefix) ||
        !text("contentType", &fault.contentType) || !text("action", &action) || !text("worker", &fault.worker) ||
        !text("cluster", &fault.cluster) || !text("message", &fault.message))
        return std::unexpected("method, path, pathPrefix, contentType, action, worker, cluster and message must be strings");
    if (auto it = object.find("status"); it != object.end()) {
        if (!it->is_number_integer() || *it < 100 || *it > 599) return std::unexpected("status must be 100 to 599");
        fault.status = it->get<int>();
    }
    if (auto it = object.find("body"); it != object.end()) {
        // A string is sent as it is and labelled text/plain; another JSON value is written out as
        // JSON and labelled application/json. A contentType given in the fault wins over both.
        fault.body = it->is_string() ? it->get<std::string>() : DumpJson(*it);
        if (fault.contentType.empty()) fault.contentType = it->is_string() ? "text/plain" : "application/json";
    }
    if (auto it = object.find("archive"); it != object.end()) {
        // The body field was handled just above, so a body that is already set means both were
        // given. The archive's bytes are then stored as the body, and OverridingReply needs no
        // separate case for them.
        if (fault.body) return std::unexpected("give body or archive, not both");
        auto archive = parseArchive(*it);
        if (!archive) return std::unexpected(archive.error());
        fault.body = std::move(*archive);
        if (fault.contentType.empty()) fault.contentType = "application/zip";
    }
    if (auto it = object.find("headers"); it != object.end()) {
        constexpr const char* shape = "headers must be an object of texts, such as {\"Retry-After\": \"2\"}";
        if (!it->is_object()) return std::unexpected(shape);
        for (const auto& [name, value] : it->items()) {
            if (!value.is_string() || name.empty()) return std::unexpected(shape);
            fault.headers.emplace_back(name, value.get<std::string>());
        }
    }
    if (auto it = object.find("delay"); it != object.end()) {
        if (!it->is_number() || *it < 0) return std::unexpected("delay must be a number of seconds");
        fault.delaySeconds = it->get<double>();
    }
    if (auto it = object.find("times"); it != object.end()) {
        // Zero is refused: a fault without a limit is made by leaving "times" out.
        if (!it->is_number_integer() || *it < 1) return std::unexpected("times must be a positive integer");
        fault.remaining = it->get<int>();
    }
    // Without an action the fault keeps the default kind of Fault.
    if (!action.empty()) {
        bool found = false;
        for (auto [name, kind] : KindNames)
            if (action == name) fault.kind = kind, found = true;
        if (!found) return std::unexpected("unknown action '" + action + "'");
    }
    if (!fault.path.empty() && !fault.pathPrefix.empty()) return std::unexpected("give path or pathPrefix, not both");
    if (aboutRecords(fault.kind)) {
        // The check looks at the JSON object and not at the parsed fault, where a field that was
        // given empty looks like one left out. For example, {"action": "deploy-stall", "status":
        // 500} is refused for its status.
        if (auto checked = checkRecordFields(object, fault.kind); !checked) return std::unexpected(checked.error());
        if (fault.kind == FaultKind::ProvisionFail && fault.message.empty())
            fault.message = "The worker could not be provisioned.";
    } else {
        // The reverse case: these fields have no effect on a fault about requests, so giving one
        // is an error.
        for (const char* key : {"worker", "cluster", "message"})
            if (object.contains(key)) return std::unexpected(std::string(key) + " goes with provision-fail or deploy-stall");
    }
    return fault;
}

}  // namespace

Reply Fault::OverridingReply() const {
    // What the fault leaves open is filled in: a fault with only a body answers 200, and one with
    // only a status has an empty body.
    return Reply{status.value_or(200), contentType, body.value_or(""), headers};
}

std::expected<std::vector<Fault>, std::string> ParseFaults(const std::string& text) {
    Json document = Json::parse(text, nullptr, false);
    if (document.is_discarded()) return std::unexpected("the faults are not valid JSON");
    // Three forms are accepted: {"faults": [...]}, a bare array and a single fault object, which
    // the next step wraps in an array. A plain number is wrapped too and then refused by
    // parseFault as no object.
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

void FaultTable::Add(std::vector<Fault> faults) {
    std::lock_guard lock(mutex_);
    // New faults go to the end and takeFirst searches from the front, so when several match, the
    // one added earliest is used first.
    for (Fault& fault : faults) faults_.push_back(std::move(fault));
}

void FaultTable::Clear() {
    {
        std::lock_guard lock(mutex_);
        faults_.clear();
        // Hang waits for this count to change. Without the step, a woken caller would see the same
        // number and go on waiting.
        ++generation_;
    }
    // Notified after the lock is released, so the woken threads can take the mutex at once.
    released_.notify_all();
}

template <class Match>
std::optional<Fault> FaultTable::takeFirst(Match&& match) {
    // The lock covers both search and countdown, so two threads cannot both take the last use of a
    // fault. The match callback runs under it and must not call back into the table.
    std::lock_guard lock(mutex_);
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (!match(*it)) continue;
        // Copied before the countdown, because erase() destroys the entry on its last use.
        Fault fault = *it;
        // With "times" 3 the count goes 3, 2, 1, 0 and the third use removes the fault. A count
        // that is not positive is left alone, and such a fault stays until Clear.
        if (it->remaining > 0 && --it->remaining == 0) faults_.erase(it);
        return fault;
    }
    return std::nullopt;
}

std::optional<Fault> FaultTable::Take(const std::string& method, const std::string& path) {
    return takeFirst([&](const Fault& f) {
        // An empty filter matches anything and the filters given must all hold: method "GET" with
        // pathPrefix "/v1/" matches GET /v1/clusters but not POST /v1/clusters.
        return !aboutRecords(f.kind) && (f.method.empty() || f.method == method) && (f.path.empty() || f.path == path) &&
               (f.pathPrefix.empty() || path.starts_with(f.pathPrefix));
    });
}

std::optional<std::string> FaultTable::TakeProvisionFailure(const std::string& workerID) {
    // A fault that names no worker hits the first worker that asks, whichever it is.
    auto fault = takeFirst([&](const Fault& f) {
        return f.kind == FaultKind::ProvisionFail && (f.worker.empty() || f.worker == workerID);
    });
    return fault ? std::optional(fault->message) : std::nullopt;
}

bool FaultTable::TakeDeployStall(const std::string& clusterID, const std::string& clusterName) {
    // The cluster may be given by ID or by name; when left empty, the fault applies to any
    // cluster. A match uses up one of its times even though only a bool is returned.
    return takeFirst([&](const Fault& f) {
               return f.kind == FaultKind::DeployStall &&
                      (f.cluster.empty() || f.cluster == clusterID || f.cluster == clusterName);
           })
        .has_value();
}

Json FaultTable::List() const {
    std::lock_guard lock(mutex_);
    Json list = Json::array();
    for (const Fault& fault : faults_) {
        Json entry = Json::object();
        for (auto [key, value] : {std::pair{"method", &fault.method}, std::pair{"path", &fault.path},
                                  std::pair{"pathPrefix", &fault.pathPrefix}, std::pair{"worker", &fault.worker},
                                  std::pair{"cluster", &fault.cluster}, std::pair{"message", &fault.message}})
            if (!value->empty()) entry[key] = *value;
        if (fault.status) entry["status"] = *fault.status;
        if (fault.body) entry["body"] = *fault.body, entry["contentType"] = fault.contentType;
        for (const auto& [name, value] : fault.headers) entry["headers"][name] = value;
        if (fault.delaySeconds > 0) entry["delay"] = fault.delaySeconds;
        for (auto [name, kind] : KindNames)
            if (kind == fault.kind) entry["action"] = name;
        // Shows the uses that are left, not the number first given: a fault with "times" 3 that
        // was taken once is listed with 2.
        if (fault.remaining > 0) entry["times"] = fault.remaining;
        list.push_back(entry);
    }
    return list;
}

void FaultTable::Hang(std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    // Read under the lock, so only a Clear from now on ends this wait; an earlier one has no
    // effect on it.
    uint64_t start = generation_;
    // The mutex is released while waiting, so other threads can use the table meanwhile. The
    // condition is tested again after each wakeup, which keeps a spurious one from ending the wait
    // early.
    released_.wait_for(lock, limit, [&] { return stopping_ || generation_ != start; });
}

void FaultTable::Shutdown() {
    {
        std::lock_guard lock(mutex_);
        // This flag is not reset here, so a Hang that starts after the shutdown returns at once.
        stopping_ = true;
    }
    released_.notify_all();
}

}  // namespace sim
