/*
 * Gives a command typed access to its flags: String, Bool and Int all go through given, which
 * checks the declaration, notes the read and looks up the stored text.
 */
#include "plugin/commands/cli/context.h"

#include <cassert>

#include "sdk/common/encoding/integers.h"

namespace commands::cli {

bool Context::Declares(const Flag& flag) const {
    for (const Flag& declared : declared_) {
        if (declared.name == flag.name && declared.takesValue == flag.takesValue) return true;
    }
    return false;
}

const std::string* Context::given(const Flag& flag) const {
    assert(Declares(flag) && "the command reads a flag it does not declare");
    // Noted before the lookup, so an absent flag counts as read too. The set keeps views, so the
    // name's characters must outlive the Context.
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
    return encoding::ParseInteger<std::int64_t>(String(flag), {.detectBase = true}).value_or(0);
}

}  // namespace commands::cli
