/*
 * Runs the detector against real environment variables and follows its answer through to the
 * locale that ChooseLocale picks. Each case sets LC_ALL, LC_MESSAGES and LANG through a
 * LocaleEnvironment, whose destructor restores them before the next case. The variables belong to
 * the whole process, so nothing else may depend on them while a case runs.
 */
#include "plugin/i18n/detection/system_locale_detector.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "plugin/i18n/i18n.h"

namespace i18n {
namespace {

// Sets the locale variables for one test and puts the old values back.
class LocaleEnvironment {
public:
    // A null value removes the variable, while "" sets it to empty text; the cases need both.
    LocaleEnvironment(const char* lcAll, const char* lcMessages, const char* lang) {
        set("LC_ALL", lcAll);
        set("LC_MESSAGES", lcMessages);
        set("LANG", lang);
    }
    ~LocaleEnvironment() {
        // Undone in reverse, so that a name set twice would end with its oldest value. A variable
        // that did not exist before is removed, not left empty.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                unsetenv(it->first.c_str());
            }
        }
    }
    LocaleEnvironment(const LocaleEnvironment&) = delete;
    LocaleEnvironment& operator=(const LocaleEnvironment&) = delete;

private:
    void set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        // Saved before the change and copied into a string, because setenv may invalidate the
        // pointer getenv returned.
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(SystemLocaleDetector, ReadsTheLocaleVariablesInOrder) {
    struct Case {
        const char* name;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* wantLocale;
        const char* wantLanguage;
        const char* wantChosen;  // what the locale choice makes of it
    };
    // LC_ALL is asked first, then LC_MESSAGES, then LANG, and the first that isn't empty decides.
    // So "C" in LC_ALL gives no answer even though LANG names German. The encoding and the
    // modifier are cut off: "it_IT@euro" becomes "it_IT". For ja_JP no supported locale matches
    // exactly, so the language "ja" leads to ja_JA.
    const Case cases[] = {
        {"LANG alone", nullptr, nullptr, "fr_FR.UTF-8", "fr_FR", "fr", "fr_FR"},
        {"LC_ALL wins over LANG", "ja_JP.UTF-8", nullptr, "fr_FR.UTF-8", "ja_JP", "ja", "ja_JA"},
        {"LC_MESSAGES before LANG", nullptr, "de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "de", "de_DE"},
        {"LC_ALL wins over LC_MESSAGES", "zh_TW.UTF-8", "de_DE", nullptr, "zh_TW", "zh", "zh_Hant"},
        {"empty LC_ALL counts as unset", "", nullptr, "ko_KR.UTF-8", "ko_KR", "ko", "ko_KR"},
        {"modifier removed", nullptr, nullptr, "it_IT@euro", "it_IT", "it", "it_IT"},
        {"C gives no answer", "C", nullptr, "de_DE.UTF-8", "", "", "en_US"},
        {"POSIX gives no answer", nullptr, nullptr, "POSIX", "", "", "en_US"},
        {"nothing set", nullptr, nullptr, nullptr, "", "", "en_US"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must be set before the detector is asked and live to the end of the pass.
        LocaleEnvironment environment(c.lcAll, c.lcMessages, c.lang);
        SystemLocaleDetector detector;
        EXPECT_EQ(detector.DetectLocale(), c.wantLocale);
        EXPECT_EQ(detector.DetectLanguage(), c.wantLanguage);
        // The empty host setting leaves the choice to the detector.
        EXPECT_EQ(ChooseLocale("", detector), c.wantChosen);
    }
}

TEST(LanguageOf, TakesThePartBeforeTheFirstSeparator) {
    EXPECT_EQ(LanguageOf("en-US"), "en");
    EXPECT_EQ(LanguageOf("zh_Hant_TW"), "zh");
    EXPECT_EQ(LanguageOf("de"), "de");
    EXPECT_EQ(LanguageOf(""), "");
}

}  // namespace
}  // namespace i18n
