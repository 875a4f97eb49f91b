/*
 * Picks a locale, loads its embedded translations and keeps them as the one translation of the
 * process. Init runs the chain: ChooseLocale, TranslationFilePath, Asset, Translator::FromJSON,
 * then the assignment to the shared Translator that T and CurrentLocale read. That assignment
 * takes no lock, so Init must not run while another thread translates.
 */
#include "plugin/i18n/i18n.h"

#include <filesystem>

#include "plugin/i18n/asset.h"
#include "sdk/common/encoding/lower_case.h"
#include "sdk/common/platform/paths.h"

namespace i18n {

namespace {

// Built on first use, so T also works before Init, with an empty Translator.
Translator& current() {
    static Translator translator;
    return translator;
}

// Compares in lower case with "_" as separator but returns the spelling of the table, which names
// the file: "ZH-hant" gives "zh_Hant". Empty text means no match.
std::string matchLocale(std::string_view detected) {
    std::string wanted(detected);
    if (auto dash = wanted.find('-'); dash != std::string::npos) wanted[dash] = '_';
    wanted = encoding::LowerCase(wanted);
    for (std::string_view locale : SupportedLocales) {
        if (encoding::LowerCase(locale) == wanted) return std::string(locale);
    }
    if (wanted == "zh_cn" || wanted == "zh_sg") return "zh_Hans";
    if (wanted == "zh_hk" || wanted == "zh_tw") return "zh_Hant";
    return "";
}

std::string matchLanguage(std::string_view detected) {
    std::string language = encoding::LowerCase(detected);
    // The prefix test below needs a full two-letter code: "" would match the first locale, de_DE.
    if (language.size() != 2) return "";
    for (std::string_view locale : SupportedLocales) {
        // Table order decides between locales of one language: "zh" gives zh_Hans.
        if (locale.starts_with(language)) return std::string(locale);
    }
    return "";
}

}  // namespace

std::string TranslationFilePath(std::string_view locale) {
    // Built with the system's separator; Asset reads either separator.
    const std::filesystem::path resourcePath = platform::ToPath("plugin") / "i18n" / "resources";
    return platform::FromPath(resourcePath / platform::ToPath(std::string(locale) + ".all.json"));
}

std::string LocaleFromDetector(const Detector& detector) {
    // The full locale goes first because the language alone loses the region: zh-TW must give
    // zh_Hant, not zh_Hans.
    if (std::string locale = matchLocale(detector.DetectLocale()); !locale.empty()) return locale;
    if (std::string locale = matchLanguage(detector.DetectLanguage()); !locale.empty()) return locale;
    return "en_US";
}

std::string ChooseLocale(std::string_view hostLocale, const Detector& detector) {
    if (!hostLocale.empty()) return std::string(hostLocale);
    return LocaleFromDetector(detector);
}

Result<Translator> LoadTranslator(std::string_view locale) {
    Result<std::string> text = Asset(TranslationFilePath(locale));
    if (!text) return std::unexpected(text.error());
    return Translator::FromJSON(std::string(locale), *text);
}

Translator Init(std::string_view hostLocale, const Detector& detector) {
    Result<Translator> loaded = LoadTranslator(ChooseLocale(hostLocale, detector));
    // Retried only for a host setting; without one, the first load already used the detector's
    // choice.
    if (!loaded && !hostLocale.empty()) loaded = LoadTranslator(LocaleFromDetector(detector));
    // Only a broken build lacks the detected locale's file; then the ids, which are English, show.
    current() = loaded ? std::move(*loaded) : Translator();
    return current();
}

std::string T(std::string_view id) { return current()(id); }

std::string T(std::string_view id, const Args& args) { return current()(id, args); }

const std::string& CurrentLocale() { return current().Locale(); }

}  // namespace i18n
