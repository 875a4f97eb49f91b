#include "plugin/i18n/i18n.h"

#include <gtest/gtest.h>

#include <regex>
#include <map>
#include <set>

#include "plugin/i18n/asset.h"
#include "plugin/models/command_metadata.h"
#include "plugin/models/help_template.h"
#include "sdk/common/platform/paths.h"
#include "sdk/common/json/reader.h"

namespace i18n {
namespace {

struct FakeDetector : Detector {
    std::string locale, language;
    FakeDetector(std::string l, std::string lang) : locale(std::move(l)), language(std::move(lang)) {}
    std::string DetectLanguage() const override { return language; }
    std::string DetectLocale() const override { return locale; }
};

// Every message id the plug-in looks up that has an entry in each file.
const std::vector<std::string> IDsInUse = {
    // help labels and the namespace
    "NAME:", "ALIAS:", "USAGE:", "OPTIONS:", "Plug-in for the Korvane Nubira Pelorin Service",
    // command descriptions
    "View or set the service API endpoint", "Download configuration files for a cluster", "Create a cluster",
    "View details for a cluster", "Delete a cluster", "Bind a Nubira service to a Kubernetes namespace",
    "View details for all clusters", "List data centers", "Initialize authentication tokens",
    "List data center machine types", "List of valid VLANs for given datacenter", "Register a webhook",
    "Add a worker node to a cluster", "Get a worker node", "Reboot worker node for a cluster",
    "Reload worker node for a cluster", "List worker nodes for a cluster", "Print a Kubernetes credential for a cluster",
    "Wait until a cluster and its workers are ready, or until the cluster is deleted",
    // flag help texts
    "Allow insecure SSL certificate", "Set API version", "Specify the cluster ID to initialize",
    "Specify the Nubira user", "Specify the Nubira password", "Data center name", "Public VLAN name",
    "Private VLAN name", "Number of cluster worker nodes", "Machine type of the workers",
    "Isolation type: private or public", "Force cluster removal, no user prompt",
    "Force worker reboot, no user prompt", "Perform a hard reboot", "Print the result as JSON",
    "Force worker reload, no user prompt",
    "Force worker removal, no user prompt", "Cluster name or id", "Webhook type, only 'slack' is supported for now",
    "Webhook URL", "Notification level, 'Normal' or 'Warning', 'Warning' as the default",
    "Merge the configuration into your kubeconfig file and make it the current context",
    "With --merge, replace entries of the same name that were not merged from this cluster",
    "How kubectl signs in: exec (runs nb pel cluster-token, renewed by itself; the default with --merge) or "
    "token (the token as downloaded, until it expires)", "Wait until the change has settled",
    "How long to wait at most, such as 90s, 45m or 1h30m (default 60m)",
    "With --wait, print the cluster as JSON once it has settled", "What to wait for: ready (the default) or deleted",
    // handler messages
    "Setting api endpoint to {{.Endpoint}}...", "API Endpoint:", "API Version:", "Skip SSL Validation:",
    "Could not access endpoint:",
    "Cluster {{.Cluster}} configured successfully. Export environment variables to start using Kubernetes.",
    "The configuration for {{.Cluster}} was merged into {{.File}}.", "The current context is now {{.Context}}.",
    "With --wait, merge the cluster's configuration into your kubeconfig file once it is ready",
    "With --merge, the name of the context and of the cluster entry it uses (default: the cluster's)",
    "With --merge, the kubeconfig file to merge into instead of the one kubectl uses",
    "With --merge, leave the current context as it is",
    "The kubeconfig file to remove the cluster's entries from instead of the one kubectl uses",
    "The context {{.Context}} was added; the current context is unchanged.",
    "WARNING: the cluster's entries were left in your kubeconfig file: {{.Reason}}",
    "The cluster's entries were removed from {{.File}}.",
    "The current context {{.Context}} was one of them: kubectl has no current context now.",
};

// Ids the plug-in looks up that no file has, so they show as written everywhere.
const std::vector<std::string> IDsWithoutEntry = {
    "Cluster name",
    "Remove worker for a given cluster",
    "List of existing subnets in a provided Tavrix account",
    "Make an existing subnets in a provided Tavrix account available to a cluster",
    "Store account credentials for commands that interact with Tavrix",
    "Required, tavrix acount username",
    "Required, Tavrix account API key",
    "Remove previously stored account credentials",
};

std::multiset<std::string> placeholders(const std::string& text) {
    static const std::regex placeholder(R"(\{\{\.[A-Za-z0-9_]+\}\})");
    std::multiset<std::string> found;
    for (std::sregex_iterator it(text.begin(), text.end(), placeholder), end; it != end; ++it) found.insert(it->str());
    return found;
}

TEST(TranslationFiles, EveryFileIsCompleteAndConsistent) {
    std::map<std::string_view, std::set<std::string>> idsOf;
    for (std::string_view locale : SupportedLocales) {
        SCOPED_TRACE(locale);
        Result<std::string> text = Asset(TranslationFilePath(locale));
        ASSERT_TRUE(text) << text.error().message;
        Result<json::Value> document = json::Parse(*text);
        ASSERT_TRUE(document) << document.error().message;
        ASSERT_TRUE(document->IsArray());

        std::map<std::string, std::string> entries;
        for (const json::Value& entry : document->AsArray()) {
            ASSERT_TRUE(entry.IsObject());
            ASSERT_EQ(entry.AsObject().size(), 2u);
            const std::string& id = entry.AsObject().at("id").AsString();
            const std::string& translation = entry.AsObject().at("translation").AsString();
            SCOPED_TRACE(id);
            EXPECT_TRUE(entries.emplace(id, translation).second) << "duplicate id";
            idsOf[locale].insert(id);
            EXPECT_FALSE(translation.empty());
            std::multiset<std::string> wanted = placeholders(id);
            std::multiset<std::string> got = placeholders(translation);
            for (const std::string& p : wanted) EXPECT_TRUE(got.contains(p)) << p << " missing";
            for (const std::string& p : got) EXPECT_TRUE(wanted.contains(p)) << p << " not in the id";
        }
        for (const std::string& id : IDsInUse) EXPECT_TRUE(entries.contains(id)) << id;
        for (const std::string& id : IDsWithoutEntry) EXPECT_FALSE(entries.contains(id)) << id;
        // The newest text is translated, not copied from English.
        if (locale != "en_US") {
            EXPECT_NE(entries["Print the result as JSON"], "Print the result as JSON");
        }
    }
    // Every file translates the same messages.
    for (const auto& [locale, ids] : idsOf) EXPECT_EQ(ids, idsOf["en_US"]) << locale;
}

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
        FakeDetector detector(c.detectedLocale, std::string(c.detectedLocale).substr(0, 2));
        Translator returned = Init(c.host, detector);
        EXPECT_EQ(returned.Locale(), c.wantLocale);
        EXPECT_EQ(CurrentLocale(), c.wantLocale);
        EXPECT_EQ(returned.Size(), LoadTranslator("en_US")->Size());
        EXPECT_EQ(T("NAME:"), c.wantName);
        EXPECT_EQ(T("OPTIONS:"), c.wantOptions);
        EXPECT_EQ(T("Create a cluster"), c.wantCreate);
        EXPECT_EQ(returned("Create a cluster"), c.wantCreate);
        EXPECT_EQ(T("Cluster name"), "Cluster name");
    }
}

TEST_F(InitTest, EnglishTextsAndPlaceholders) {
    Init("", FakeDetector("en-US", "en"));
    EXPECT_EQ(T("OPTIONS:"), "PARAMETERS:");
    EXPECT_EQ(T("USAGE:"), "USAGE:");
    EXPECT_EQ(T("Cluster name"), "Cluster name");
    EXPECT_EQ(T("Set API version"), "Set the API version.");
    EXPECT_EQ(T("Setting api endpoint to {{.Endpoint}}...", {{"Endpoint", "https://pelorin.example:8443"}}),
              "Setting the API endpoint to https://pelorin.example:8443...");
    EXPECT_EQ(T("Setting api endpoint to {{.Endpoint}}..."), "Setting the API endpoint to <no value>...");
    EXPECT_EQ(T("Cluster {{.Cluster}} configured successfully. Export environment variables to start using Kubernetes.",
                {{"Cluster", "c1"}}),
              "The configuration for c1 was downloaded successfully. Export environment variables to start using "
              "Kubernetes.");
    EXPECT_EQ(T("Remove worker for a given cluster"), "Remove worker for a given cluster");
}

TEST_F(InitTest, GermanPlaceholdersAndUsableAsFunctionPointer) {
    Init("de_DE", FakeDetector("", ""));
    std::string (*translate)(std::string_view) = &T;
    EXPECT_EQ(translate("Delete a cluster"), "Cluster löschen");
    EXPECT_EQ(T("Setting api endpoint to {{.Endpoint}}...", {{"Endpoint", "https://x"}}),
              "API-Endpunkt wird auf https://x gesetzt...");
}

std::vector<std::string> lookedUp;
std::string recordLookup(std::string_view id) {
    lookedUp.emplace_back(id);
    return std::string(id);
}

// Every id the catalogue looks up is one of the lists above, so a reworded
// description cannot lose its translations unnoticed.
TEST(TranslationFiles, CoverEveryIdTheCatalogueLooksUp) {
    lookedUp.clear();
    models::BuildCatalogue(recordLookup);
    models::BuildCatalogue();
    std::set<std::string> catalogueIds(lookedUp.begin(), lookedUp.end());
    std::set<std::string> known(IDsInUse.begin(), IDsInUse.end());
    known.insert(IDsWithoutEntry.begin(), IDsWithoutEntry.end());
    for (const std::string& id : catalogueIds) EXPECT_TRUE(known.contains(id)) << id;
}

TEST_F(InitTest, GermanHandshakeAndHelpLabels) {
    Init("de_DE", FakeDetector("fr_FR", "fr"));
    models::BuildCatalogue(T);
    std::vector<pluginsdk::Command> commands = models::GetPluginCommandDefinition();
    models::HelpTemplate help = models::CommandHelpTemplate();
    std::string namespaceDescription = models::Namespaces().at(0).Description;
    models::BuildCatalogue();

    ASSERT_FALSE(commands.empty());
    ASSERT_EQ(commands[0].Name, "api");
    EXPECT_EQ(commands[0].Description, "API-Endpunkt des Service anzeigen oder festlegen");
    EXPECT_EQ(commands[0].Flags[1].Name, "api-version");
    EXPECT_EQ(commands[0].Flags[1].Description, "API-Version festlegen.");
    EXPECT_EQ(commands[0].Usage, "nb pel api [HOST]");
    EXPECT_EQ(namespaceDescription, "Plug-in für den Korvane Nubira Pelorin Service");
    EXPECT_EQ(help.Usage, "VERWENDUNG:");
    EXPECT_EQ(help.Options, "PARAMETER:");
}

TEST(TranslationFilePath, NamesTheEmbeddedFile) {
    // Built with the system's separator ("\\" on Windows); the lookup finds
    // the embedded file either way.
    const std::string path = TranslationFilePath("zh_Hant");
    EXPECT_EQ(path, platform::JoinPath({"plugin", "i18n", "resources", "zh_Hant.all.json"}));
    EXPECT_TRUE(Asset(path)) << path;
}

}  // namespace
}  // namespace i18n
