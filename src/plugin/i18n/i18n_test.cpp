/*
 * Checks the translation files themselves, then the choice of a locale, then the translation the
 * process ends up with. The file tests parse each embedded JSON document directly, the
 * ChooseLocale test needs no files, and the InitTest cases go through Init and read the result
 * with T. FakeDetector stands in for the operating system throughout, so the results don't depend
 * on the machine's locale. Init changes state shared by the whole process, which is why those
 * tests use a fixture that resets it.
 */
#include "plugin/i18n/i18n.h"

#include <gtest/gtest.h>

#include <regex>
#include <map>
#include <set>

#include "plugin/commands/command.h"
#include "plugin/i18n/asset.h"
#include "plugin/models/command_metadata.h"
#include "plugin/models/help_template.h"
#include "sdk/common/platform/paths.h"
#include "sdk/common/json/reader.h"

namespace i18n {
namespace {

// Returns fixed answers. Locale and language are set separately, so a case can give a language
// with no locale, which a detector deriving one from the other would not do.
struct FakeDetector : Detector {
    std::string locale, language;
    FakeDetector(std::string l, std::string lang) : locale(std::move(l)), language(std::move(lang)) {}
    std::string DetectLanguage() const override { return language; }
    std::string DetectLocale() const override { return locale; }
};

// Collects the {{.Name}} markers of a text, braces included. "Setting api endpoint to
// {{.Endpoint}}..." gives the single entry "{{.Endpoint}}". The regex is static so that it is
// compiled once and not for every message.
std::multiset<std::string> placeholders(const std::string& text) {
    static const std::regex placeholder(R"(\{\{\.[A-Za-z0-9_]+\}\})");
    std::multiset<std::string> found;
    for (std::sregex_iterator it(text.begin(), text.end(), placeholder), end; it != end; ++it) found.insert(it->str());
    return found;
}

TEST(TranslationFiles, EveryFileIsCompleteAndConsistent) {
    // Filled file by file and compared after the loop, when the ids of all locales are known.
    std::map<std::string_view, std::set<std::string>> idsOf;
    for (std::string_view locale : SupportedLocales) {
        SCOPED_TRACE(locale);
        Result<std::string> text = Asset(TranslationFilePath(locale));
        // These checks are ASSERTs because the lines after them use the value; going on after a
        // failure would read a result that isn't there.
        ASSERT_TRUE(text) << text.error().message;
        Result<json::Value> document = json::Parse(*text);
        ASSERT_TRUE(document) << document.error().message;
        ASSERT_TRUE(document->IsArray());

        std::map<std::string, std::string> entries;
        for (const json::Value& entry : document->AsArray()) {
            ASSERT_TRUE(entry.IsObject());
            // Exactly two members, so with the two at() lookups below an entry holds "id" and
            // "translation" and nothing else.
            ASSERT_EQ(entry.AsObject().size(), 2u);
            const std::string& id = entry.AsObject().at("id").AsString();
            const std::string& translation = entry.AsObject().at("translation").AsString();
            SCOPED_TRACE(id);
            // emplace returns false in its second member when the id is already there, which
            // exposes an id listed twice in one file.
            EXPECT_TRUE(entries.emplace(id, translation).second) << "duplicate id";
            idsOf[locale].insert(id);
            EXPECT_FALSE(translation.empty());
            std::multiset<std::string> wanted = placeholders(id);
            std::multiset<std::string> got = placeholders(translation);
            // Checked both ways: a marker lost in translation would drop a value from the message,
            // and one unknown to the id would have no argument to fill it. Only presence counts,
            // so a translation may repeat a marker.
            for (const std::string& p : wanted) EXPECT_TRUE(got.contains(p)) << p << " missing";
            for (const std::string& p : got) EXPECT_TRUE(wanted.contains(p)) << p << " not in the id";
        }
        // The newest text is translated, not copied from English.
        if (locale != "en_US") {
            EXPECT_NE(entries["Print the result as JSON"], "Print the result as JSON");
        }
    }
    // Every file translates the same messages.
    for (const auto& [locale, ids] : idsOf) EXPECT_EQ(ids, idsOf["en_US"]) << locale;
}

// For English the id is the text, except for the entries in this map. A new rewording in the
// English file must be added here, or the comparison with the id fails.
TEST(TranslationFiles, EnglishTextsFollowTheirIdsExceptTheRewordedOnes) {
    const std::map<std::string, std::string> reworded = {
        {"OPTIONS:", "PARAMETERS:"},
        {"Set API version", "Set the API version."},
        {"Setting api endpoint to {{.Endpoint}}...", "Setting the API endpoint to {{.Endpoint}}..."},
        {"Could not access endpoint:", "The endpoint could not be accessed:"},
        {"Cluster {{.Cluster}} configured successfully. Export environment variables to start using Kubernetes.",
         "The configuration for {{.Cluster}} was downloaded successfully. Export environment variables to start "
         "using Kubernetes."},
    };
    Result<std::string> text = Asset(TranslationFilePath("en_US"));
    ASSERT_TRUE(text);
    Result<json::Value> document = json::Parse(*text);
    ASSERT_TRUE(document);
    for (const json::Value& entry : document->AsArray()) {
        const std::string& id = entry.AsObject().at("id").AsString();
        auto changed = reworded.find(id);
        EXPECT_EQ(entry.AsObject().at("translation").AsString(), changed == reworded.end() ? id : changed->second);
    }
}

TEST(ChooseLocale, FollowsHostSettingThenDetector) {
    struct Case {
        const char* name;
        const char* host;
        const char* detectedLocale;
        const char* detectedLanguage;
        const char* want;
    };
    // The host setting wins even when no file has that name. Otherwise "ja-JP" becomes "ja_jp",
    // matches no locale and no Chinese region, and the language "ja" finds ja_JA; "pt-PT" reaches
    // pt_BR the same way. The Chinese regions are settled before the language is tried, so Taiwan
    // gets zh_Hant. "deu" is refused for its length although it begins with "de".
    const Case cases[] = {
        {"host setting used unchanged", "de_DE", "fr-FR", "fr", "de_DE"},
        {"host setting not checked", "ja_JP", "fr-FR", "fr", "ja_JP"},
        {"exact locale", "", "de-DE", "de", "de_DE"},
        {"letter case ignored", "", "ZH_hant", "zh", "zh_Hant"},
        {"underscore form", "", "fr_FR", "fr", "fr_FR"},
        {"language fallback", "", "ja-JP", "ja", "ja_JA"},
        {"taiwan", "", "zh-TW", "zh", "zh_Hant"},
        {"hong kong", "", "zh-HK", "zh", "zh_Hant"},
        {"singapore", "", "zh-SG", "zh", "zh_Hans"},
        {"mainland", "", "zh_CN", "zh", "zh_Hans"},
        {"portuguese", "", "pt-PT", "pt", "pt_BR"},
        {"english elsewhere", "", "en-GB", "en", "en_US"},
        {"language upper case", "", "", "DE", "de_DE"},
        {"unsupported", "", "sv-SE", "sv", "en_US"},
        {"three-letter language", "", "", "deu", "en_US"},
        {"no answer", "", "", "", "en_US"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChooseLocale(c.host, FakeDetector(c.detectedLocale, c.detectedLanguage)), c.want);
    }
}

// Each test here rebinds the process-wide translation, so TearDown binds English again, and later
// tests in the same process don't inherit German or Japanese.
class InitTest : public ::testing::Test {
protected:
    void TearDown() override { Init("en_US", FakeDetector("", "")); }
};

TEST_F(InitTest, BindsTheChosenLocale) {
    struct Case {
        const char* name;
        const char* host;
        const char* detectedLocale;
        const char* wantLocale;
        const char* wantName;     // T("NAME:")
        const char* wantOptions;  // T("OPTIONS:")
        const char* wantCreate;   // T("Create a cluster")
    };
    // With the host setting ja_JP the first load fails, as no file has that name; the second asks
    // the detector, whose ja_JP leads to ja_JA. With nothing detected the same path ends at en_US.
    // The English "PARAMETERS:" differs from its id "OPTIONS:", so those rows also prove that a
    // file was loaded and that the ids aren't merely showing through.
    const Case cases[] = {
        {"host German", "de_DE", "fr_FR", "de_DE", "NAME:", "PARAMETER:", "Cluster erstellen"},
        {"detected French", "", "fr_FR", "fr_FR", "NOM :", "PARAMÈTRES :", "Créer un cluster"},
        {"host ja_JP falls back to detection", "ja_JP", "ja_JP", "ja_JA", "名前:", "パラメーター:", "クラスターを作成します"},
        {"host spelling not embedded, nothing detected", "ja_JP", "", "en_US", "NAME:", "PARAMETERS:", "Create a cluster"},
        {"detected zh_TW", "", "zh_TW", "zh_Hant", "名稱:", "參數:", "建立叢集"},
        {"detected zh_SG", "", "zh_SG", "zh_Hans", "名称:", "参数:", "创建集群"},
        {"detected sv_SE", "", "sv_SE", "en_US", "NAME:", "PARAMETERS:", "Create a cluster"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The language is the first two letters of the locale. For an empty locale substr(0, 2) is
        // allowed and gives "".
        FakeDetector detector(c.detectedLocale, std::string(c.detectedLocale).substr(0, 2));
        // Init returns a copy of what it binds, so the checks below look at both the copy and the
        // shared translation behind T.
        Translator returned = Init(c.host, detector);
        EXPECT_EQ(returned.Locale(), c.wantLocale);
        EXPECT_EQ(CurrentLocale(), c.wantLocale);
        // Every locale must bring as many messages as English.
        EXPECT_EQ(returned.Size(), LoadTranslator("en_US")->Size());
        EXPECT_EQ(T("NAME:"), c.wantName);
        EXPECT_EQ(T("OPTIONS:"), c.wantOptions);
        EXPECT_EQ(T("Create a cluster"), c.wantCreate);
        EXPECT_EQ(returned("Create a cluster"), c.wantCreate);
        // This text reads the same in each row, Japanese and Chinese included.
        EXPECT_EQ(T("Cluster name"), "Cluster name");
    }
}

TEST_F(InitTest, EnglishTextsAndPlaceholders) {
    // "en-US" matches en_US once the dash has become an underscore, without the language fallback.
    Init("", FakeDetector("en-US", "en"));
    EXPECT_EQ(T("OPTIONS:"), "PARAMETERS:");
    EXPECT_EQ(T("USAGE:"), "USAGE:");
    EXPECT_EQ(T("Cluster name"), "Cluster name");
    EXPECT_EQ(T("Set API version"), "Set the API version.");
    EXPECT_EQ(T("Setting api endpoint to {{.Endpoint}}...", {{"Endpoint", "https://pelorin.example:8443"}}),
              "Setting the API endpoint to https://pelorin.example:8443...");
    // Without arguments the marker is not left in the text but replaced by "<no value>".
    EXPECT_EQ(T("Setting api endpoint to {{.Endpoint}}..."), "Setting the API endpoint to <no value>...");
    EXPECT_EQ(T("Cluster {{.Cluster}} configured successfully. Export environment variables to start using Kubernetes.",
                {{"Cluster", "c1"}}),
              "The configuration for c1 was downloaded successfully. Export environment variables to start using "
              "Kubernetes.");
    EXPECT_EQ(T("Remove worker for a given cluster"), "Remove worker for a given cluster");
}

TEST_F(InitTest, GermanPlaceholdersAndUsableAsFunctionPointer) {
    Init("de_DE", FakeDetector("", ""));
    // T is overloaded; the pointer's type selects the version without arguments.
    std::string (*translate)(std::string_view) = &T;
    EXPECT_EQ(translate("Delete a cluster"), "Cluster löschen");
    // The marker sits in the middle of the German sentence, so the value lands where the
    // translation puts it and not where the id has it.
    EXPECT_EQ(T("Setting api endpoint to {{.Endpoint}}...", {{"Endpoint", "https://x"}}),
              "API-Endpunkt wird auf https://x gesetzt...");
}

// The host setting beats the French detector. Command definitions, help and namespace text must
// all be built between the two UseTranslation calls to come out in German. The checks follow the
// second call, so an ASSERT that ends the test early can't skip it.
TEST_F(InitTest, GermanHandshakeAndHelpLabels) {
    Init("de_DE", FakeDetector("fr_FR", "fr"));
    models::UseTranslation(T);
    std::vector<pluginsdk::Command> commands = models::GetPluginCommandDefinition();
    const std::string help = models::CommandHelp(*commands::FindCommand("api"));
    std::string namespaceDescription = models::Namespaces().at(0).Description;
    models::UseTranslation();

    // Guards the index below, and the check of the name makes sure the flags that follow belong to
    // "api".
    ASSERT_FALSE(commands.empty());
    ASSERT_EQ(commands[0].Name, "api");
    EXPECT_EQ(commands[0].Description, "API-Endpunkt des Service anzeigen oder festlegen");
    EXPECT_EQ(commands[0].Flags[1].Name, "api-version");
    EXPECT_EQ(commands[0].Flags[1].Description, "API-Version festlegen.");
    // The usage line stays as it is in German; the descriptions and the headings of the help are
    // what changes.
    EXPECT_EQ(commands[0].Usage, "nb pel api [HOST]");
    EXPECT_EQ(namespaceDescription, "Plug-in für den Korvane Nubira Pelorin Service");
    EXPECT_NE(help.find("\n    VERWENDUNG:\n"), std::string::npos) << help;
    EXPECT_NE(help.find("\n    PARAMETER:\n"), std::string::npos) << help;
}

TEST(TranslationFilePath, NamesTheEmbeddedFile) {
    // Built with the system's separator ("\\" on Windows); the lookup finds
    // the embedded file either way.
    const std::string path = TranslationFilePath("zh_Hant");
    // JoinPath builds the expected text with the platform's own separator, so the comparison holds
    // on each system.
    EXPECT_EQ(path, platform::JoinPath({"plugin", "i18n", "resources", "zh_Hant.all.json"}));
    EXPECT_TRUE(Asset(path)) << path;
}

}  // namespace
}  // namespace i18n
