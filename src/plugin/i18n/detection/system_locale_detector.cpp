/*
 * Answers both detector questions from the one locale text the platform layer returns.
 */
#include "plugin/i18n/detection/system_locale_detector.h"

#include "sdk/common/platform/locale.h"

namespace i18n {

// Without a separator find_first_of gives npos and substr keeps the whole text, so "de" stays "de"
// and "" stays "".
std::string LanguageOf(std::string_view locale) { return std::string(locale.substr(0, locale.find_first_of("-_"))); }

std::string SystemLocaleDetector::DetectLocale() const { return platform::UserLocale(); }

std::string SystemLocaleDetector::DetectLanguage() const { return LanguageOf(platform::UserLocale()); }

}  // namespace i18n
