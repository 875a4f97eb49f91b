#pragma once

#include <deque>
#include <mutex>

#include "incoming.h"
#include "reply.h"

namespace sim {

// The requests received, oldest first, for tests to inspect. Only the newest
// `limit` are kept so that a long benchmark run stays small.
class RequestLog {
public:
    explicit RequestLog(size_t limit) : limit_(limit) {}

    void Add(const Incoming& request);
    // [{"method", "path", "query", "headers": {name: value}, "body"}]
    Json List() const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::deque<Json> entries_;
    size_t limit_;
};

}  // namespace sim
