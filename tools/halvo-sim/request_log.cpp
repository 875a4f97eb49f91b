/*
 * Keeps received requests as finished JSON entries in a bounded queue, with one mutex guarding
 * adding, listing and clearing.
 */
#include "request_log.h"

namespace sim {

void RequestLog::Add(const Incoming& request) {
    if (limit_ == 0) return;
    Json headers = Json::object();
    for (const auto& [name, value] : request.headers) headers[name] = value;
    Json entry = {{"method", request.method},
                  {"path", request.path},
                  {"query", request.query},
                  {"headers", headers},
                  {"body", request.body}};
    // The entry is already built here, so concurrent handlers wait for each other only during the
    // push and the trim.
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
    if (entries_.size() > limit_) entries_.pop_front();
}

Json RequestLog::List() const {
    std::lock_guard lock(mutex_);
    Json list = Json::array();
    for (const Json& entry : entries_) list.push_back(entry);
    return list;
}

void RequestLog::Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

}  // namespace sim
