#pragma once

#include <array>
#include <string>
#include <string_view>

#include "plugin/i18n/detection/detector.h"
#include "plugin/i18n/translator.h"
#include "sdk/common/error.h"

namespace i18n {

// The locales with an embedded translation file, in the order the
// language fallback tries them.
inline constexpr std::array<std::string_view, 10> SupportedLocales = {
    "de_DE", "en_US", "es_ES", "fr_FR", "it_IT", "ja_JA", "ko_KR", "pt_BR", "zh_Hans", "zh_Hant"};

// The embedded path of a locale's translation file.
std::string TranslationFilePath(std::string_view locale);

// The supported locale that best fits what the detector reports: the same
// locale in any letter case, the Chinese regions, then the first locale of
// the same two-letter language, else "en_US".
std::string LocaleFromDetector(const Detector& detector);

// The locale to load: the host's setting when it is not empty (as written),
// else LocaleFromDetector.
std::string ChooseLocale(std::string_view hostLocale, const Detector& detector);

// The translations of one locale from its embedded file.
Result<Translator> LoadTranslator(std::string_view locale);

// Chooses the locale, loads it and makes it the process-wide translation
// behind T. A host setting that names no embedded file (ja_JP, say) falls
// back to the detector's choice. Called once at start-up, before anything
// translates.
Translator Init(std::string_view hostLocale, const Detector& detector);

// The process-wide translation. Before Init every message is shown as its id.
std::string T(std::string_view id);
std::string T(std::string_view id, const Args& args);

// The locale Init bound, or "" before Init.
const std::string& CurrentLocale();

}  // namespace i18n
