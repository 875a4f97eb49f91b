#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "sdk/common/error.h"

namespace i18n {

// Named arguments of a message, filled into its {{.Name}} placeholders.
using Args = std::map<std::string, std::string>;

// The translations of one locale. Copies share the entries.
class Translator {
public:
    // No entries: every message is shown as its id.
    Translator() = default;

    // Reads a translation file: a JSON array of {"id", "translation"} objects.
    static Result<Translator> FromJSON(std::string locale, std::string_view text);

    const std::string& Locale() const { return locale_; }
    std::size_t Size() const { return entries_ ? entries_->size() : 0; }

    std::string operator()(std::string_view id) const;
    std::string operator()(std::string_view id, const Args& args) const;

private:
    struct Hash : std::hash<std::string_view> {
        using is_transparent = void;
    };
    using Entries = std::unordered_map<std::string, std::string, Hash, std::equal_to<>>;

    std::string translate(std::string_view id, const Args* args) const;

    std::string locale_;
    std::shared_ptr<const Entries> entries_;
};

// Replaces every {{.Name}} in text by the argument of that name, or by
// "<no value>" when args is null or has no such name. Argument values are
// inserted as they are, never scanned for placeholders themselves.
std::string FillPlaceholders(std::string_view text, const Args* args);

}  // namespace i18n
