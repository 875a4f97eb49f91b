#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rest {

// The canonical form of a header name: the first letter and every letter
// after a hyphen upper case, the others lower case ("X-Auth-Uaa-Token"). A
// name holding a byte that cannot appear in a header name is returned as is.
std::string CanonicalHeaderKey(std::string_view name);

// True when name is a non-empty HTTP token (the bytes a header name or a
// method may hold).
bool IsToken(std::string_view name);

// Header names with their values. Names keep the order in which they were
// first added, so requests go out with their headers in a predictable order.
// Names are canonicalised on the way in.
class Header {
public:
    using Entry = std::pair<std::string, std::vector<std::string>>;

    void Add(std::string_view name, std::string value);
    void Set(std::string_view name, std::string value);
    void Del(std::string_view name);

    bool Has(std::string_view name) const;
    // The first value, or an empty text.
    std::string Get(std::string_view name) const;
    // All values, or nullptr when the header is absent.
    const std::vector<std::string>* Values(std::string_view name) const;

    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    const Entry* find(const std::string& canonical) const;
    Entry* find(const std::string& canonical);

    std::vector<Entry> entries_;
};

}  // namespace rest
