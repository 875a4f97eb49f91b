#pragma once

#include <string>

namespace i18n {

// Asks the operating system for the user's language and locale. Both give
// empty text when the system has no answer.
class Detector {
public:
    virtual ~Detector() = default;
    // The language part of the locale, such as "en".
    virtual std::string DetectLanguage() const = 0;
    // The locale, such as "en-US" or "en_US".
    virtual std::string DetectLocale() const = 0;
};

}  // namespace i18n
