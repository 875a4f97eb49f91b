#pragma once

// Each library's function table is loaded once per process: the first use
// under a name opens it, and every later use, from any thread, gets the same
// table, or the same error without a second try.

#include <expected>
#include <map>
#include <mutex>
#include <string>
#include <type_traits>

namespace platform {

// load(name) returns std::expected<Table, Error>; the answer is the kept
// table's address or a copy of the kept error. One call site per library:
// each gets its own store.
template <class Load>
auto LoadOnce(const std::string& name, Load load) {
    using Loaded = std::invoke_result_t<Load&, const std::string&>;
    using Answer = std::expected<const typename Loaded::value_type*, typename Loaded::error_type>;
    static std::mutex mutex;
    static std::map<std::string, Loaded> loaded;
    std::lock_guard lock(mutex);
    auto it = loaded.find(name);
    if (it == loaded.end()) it = loaded.emplace(name, load(name)).first;
    if (!it->second) return Answer(std::unexpected(it->second.error()));
    return Answer(&*it->second);
}

}  // namespace platform
