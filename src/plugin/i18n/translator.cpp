/*
 * Turns the JSON text of one translation file into a lookup table and answers message ids from it,
 * filling placeholders on the way out. FromJSON checks the whole text before its cursor walks it
 * and hands the table over after the last entry, so a failure leaves no half-filled translator.
 * Both call operators go through translate, which falls back to the id when there is no table, no
 * entry or an empty result.
 */
#include "plugin/i18n/translator.h"

#include <optional>

#include "sdk/common/json/reader.h"

namespace i18n {

namespace {

bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The name of a placeholder "{{.Name}}" starting at text[0], or empty when
// text does not start with one.
std::string_view placeholderName(std::string_view text) {
    // The shortest placeholder, "{{.a}}", has six characters.
    if (text.size() < 6 || !text.starts_with("{{.")) return {};
    std::size_t end = 3;
    while (end < text.size() && isNameChar(text[end])) ++end;
    // For "{{.A}}" end stops at 4, where "}}" must follow at once; end still at 3 means the name
    // is empty.
    if (end == 3 || text.substr(end, 2) != "}}") return {};
    return text.substr(3, end - 3);
}

}  // namespace

std::string FillPlaceholders(std::string_view text, const Args* args) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    for (std::size_t open; (open = text.find("{{", pos)) != std::string_view::npos;) {
        out.append(text.substr(pos, open - pos));
        std::string_view name = placeholderName(text.substr(open));
        if (name.empty()) {
            // The scan resumes right behind these two braces, so "{{{.A}}" stays as written: the
            // remaining "{.A}}" holds no further "{{".
            out += "{{";
            pos = open + 2;
            continue;
        }
        auto found = args ? args->find(std::string(name)) : Args::const_iterator{};
        out += (args && found != args->end()) ? found->second : std::string("<no value>");
        // The 5 counts "{{." and "}}": for "{{.Name}}" the scan goes on 9 characters after open.
        pos = open + name.size() + 5;
    }
    out.append(text.substr(pos));
    return out;
}

Result<Translator> Translator::FromJSON(std::string locale, std::string_view text) {
    const auto failure = [&locale](std::string_view why) { return Fail("translation file " + locale + ": " + std::string(why)); };
    if (auto valid = json::Validate(text, json::Trailing::Reject); !valid) return failure(valid.error().message);
    // Start-up reads a whole translation file: the texts go straight from
    // the file into the table, without a document in between.
    json::Cursor cursor(text);
    if (cursor.Peek() != json::Value::Kind::Array) return failure("not a JSON array");
    auto entries = std::make_shared<Entries>();
    std::string_view key;
    std::string scratch;
    cursor.BeginArray();
    while (cursor.NextElement()) {
        std::optional<std::string> id, translation;
        // An element of another kind is left unread; both texts stay unset, so the check below
        // ends the reading.
        if (cursor.Peek() == json::Value::Kind::Object) {
            cursor.BeginObject();
            while (cursor.NextKey(key, scratch)) {
                std::optional<std::string>* target = key == "id" ? &id : key == "translation" ? &translation : nullptr;
                if (!target) {
                    cursor.SkipValue();
                } else if (cursor.Peek() == json::Value::Kind::String) {
                    *target = cursor.ReadString();
                } else {
                    // A later member of the same name counts, as in a parsed document.
                    target->reset();
                    cursor.SkipValue();
                }
            }
        }
        if (!id || !translation) return failure("every entry needs the texts \"id\" and \"translation\"");
        // When two entries share an id, emplace keeps the first.
        entries->emplace(std::move(*id), std::move(*translation));
    }
    Translator translator;
    translator.locale_ = std::move(locale);
    translator.entries_ = std::move(entries);
    return translator;
}

std::string Translator::translate(std::string_view id, const Args* args) const {
    if (!entries_) return std::string(id);
    auto found = entries_->find(id);
    if (found == entries_->end()) return std::string(id);
    const std::string& translation = found->second;
    std::string text = translation.find("{{") == std::string::npos ? translation : FillPlaceholders(translation, args);
    // An empty text would leave the user with nothing to read.
    return text.empty() ? std::string(id) : text;
}

std::string Translator::operator()(std::string_view id) const { return translate(id, nullptr); }

std::string Translator::operator()(std::string_view id, const Args& args) const { return translate(id, &args); }

}  // namespace i18n
