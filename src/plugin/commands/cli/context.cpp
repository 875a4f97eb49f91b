#include "plugin/commands/cli/context.h"

#include <cassert>
#include <charconv>
#include <limits>

namespace commands::cli {

bool parseIntegerWithBase(const std::string& text, std::int64_t& value) {
    std::string_view s = text;
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    } else if (s.size() > 1 && s[0] == '0') {
        base = 8;
        s.remove_prefix(1);
    }
    if (s.empty()) return false;
    std::uint64_t magnitude = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
    const std::uint64_t limit = negative ? std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1
                                         : std::uint64_t(std::numeric_limits<std::int64_t>::max());
    if (magnitude > limit) return false;
    value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
}

bool Context::Declares(const Flag& flag) const {
    for (const Flag& declared : declared_) {
        if (declared.name == flag.name && declared.takesValue == flag.takesValue) return true;
    }
    return false;
}

const std::string* Context::given(const Flag& flag) const {
    assert(Declares(flag) && "the command reads a flag it does not declare");
    read_.insert(flag.name);
    const auto it = values_.find(std::string(flag.name));
    return it == values_.end() ? nullptr : &it->second;
}

std::string Context::String(const Flag& flag) const {
    const std::string* value = given(flag);
    return value ? *value : std::string();
}

bool Context::Bool(const Flag& flag) const {
    const std::string* value = given(flag);
    return value && *value == "true";
}

std::int64_t Context::Int(const Flag& flag) const {
    std::int64_t value = 0;
    return parseIntegerWithBase(String(flag), value) ? value : 0;
}

}  // namespace commands::cli
