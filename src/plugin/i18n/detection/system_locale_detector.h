#pragma once

#include <string>
#include <string_view>

#include "plugin/i18n/detection/detector.h"

namespace i18n {

// The detector that asks this machine for the user's locale.
class SystemLocaleDetector : public Detector {
public:
    std::string DetectLanguage() const override;
    std::string DetectLocale() const override;
};

using JibberJabberDetector = SystemLocaleDetector;

// The part of a locale tag before the first "-" or "_" ("en" for "en-US").
std::string LanguageOf(std::string_view locale);

}  // namespace i18n
