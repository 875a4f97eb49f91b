// The translation templating over arbitrary message texts and argument
// values (the input split at its first NUL byte), and translation files of
// arbitrary content: filling never fails, leaves texts without placeholders
// alone, and inserts argument values as they are.
#include "check.h"
#include "plugin/i18n/translator.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string_view input = fuzzText(data, size);
    const std::size_t split = input.find('\0');
    const std::string_view text = input.substr(0, split);
    const std::string value(split == std::string_view::npos ? std::string_view() : input.substr(split + 1));

    const std::string unfilled = i18n::FillPlaceholders(text, nullptr);
    const i18n::Args none;
    FUZZ_CHECK(i18n::FillPlaceholders(text, &none) == unfilled, "no arguments is the same as an empty set");
    if (text.find("{{") == std::string_view::npos) FUZZ_CHECK(unfilled == text, "plain text is left alone");

    // A value that is itself a placeholder must come out as written.
    const i18n::Args args{{"Name", "{{.Name}}"}, {"Value", value}};
    const std::string filled = i18n::FillPlaceholders(text, &args);
    if (text == "{{.Value}}") FUZZ_CHECK(filled == value, "a value is inserted as it is");
    if (text == "{{.Name}}") FUZZ_CHECK(filled == "{{.Name}}", "a value is not filled again");

    // The same bytes as a translation file, and as a message looked up in it.
    if (auto translator = i18n::Translator::FromJSON("xx_XX", input)) {
        (void)(*translator)(text);
        (void)(*translator)(text, args);
    }
    return 0;
}
