// The message ids in use are found from the code, so that a string costs its
// call and its ten translations and nothing else: the ids the sources pass to
// i18n::T, and the ids the handshake and the help look up from the rows.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "plugin/commands/command.h"
#include "plugin/i18n/asset.h"
#include "plugin/i18n/i18n.h"
#include "plugin/models/command_metadata.h"
#include "plugin/models/help_template.h"
#include "sdk/common/json/reader.h"

namespace i18n {
namespace {

// Ids the plug-in looks up that no file has, so they show as written in every
// locale.
const std::set<std::string> IDsWithoutEntry = {
    "Cluster name",
    "Remove worker for a given cluster",
    "List of existing subnets in a provided Tavrix account",
    "Make an existing subnets in a provided Tavrix account available to a cluster",
    "Store account credentials for commands that interact with Tavrix",
    "Required, tavrix acount username",
    "Required, Tavrix account API key",
    "Remove previously stored account credentials",
};

// The text of C++ string literals written one after the other.
std::string literalText(const std::string& literals) {
    static const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
    std::string text;
    for (std::sregex_iterator it(literals.begin(), literals.end(), literal), end; it != end; ++it) {
        const std::string body = (*it)[1];
        for (std::size_t i = 0; i < body.size(); ++i) {
            if (body[i] == '\\' && i + 1 < body.size()) ++i;
            text += body[i];
        }
    }
    return text;
}

// The ids the production sources pass to i18n::T as literals.
std::set<std::string> idsInSources(const std::filesystem::path& root) {
    static const std::regex call(R"re(i18n::T\(\s*((?:"(?:[^"\\]|\\.)*"\s*)+))re");
    std::set<std::string> ids;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || name.ends_with("_test.cpp")) continue;
        if (!name.ends_with(".cpp") && !name.ends_with(".h")) continue;
        std::ifstream file(entry.path());
        std::stringstream text;
        text << file.rdbuf();
        const std::string source = text.str();
        for (std::sregex_iterator it(source.begin(), source.end(), call), end; it != end; ++it) {
            ids.insert(literalText((*it)[1]));
        }
    }
    return ids;
}

std::set<std::string>* lookedUp = nullptr;
std::string recordLookup(std::string_view id) {
    lookedUp->emplace(id);
    return std::string(id);
}

// The ids the handshake and every command's help look up.
std::set<std::string> idsOfTheCatalogue() {
    std::set<std::string> ids;
    lookedUp = &ids;
    models::UseTranslation(recordLookup);
    (void)models::Namespaces();
    (void)models::GetPluginCommandDefinition();
    for (const commands::Command* command : commands::AllCommands()) (void)models::CommandHelp(*command);
    models::UseTranslation();
    lookedUp = nullptr;
    return ids;
}

std::map<std::string, std::set<std::string>> idsOfEachFile() {
    std::map<std::string, std::set<std::string>> files;
    for (std::string_view locale : SupportedLocales) {
        Result<std::string> text = Asset(TranslationFilePath(locale));
        EXPECT_TRUE(text);
        Result<json::Value> document = text ? json::Parse(*text) : Result<json::Value>(json::Value());
        EXPECT_TRUE(document && document->IsArray());
        std::set<std::string>& ids = files[std::string(locale)];
        if (!document || !document->IsArray()) continue;
        for (const json::Value& entry : document->AsArray()) ids.insert(entry.AsObject().at("id").AsString());
    }
    return files;
}

TEST(MessagesInUse, EachHasAnEntryInEveryFileOrIsShownAsWritten) {
    const std::filesystem::path sources = std::filesystem::path(PELORIN_SOURCE_DIR) / "src";
    if (!std::filesystem::is_directory(sources)) GTEST_SKIP() << "no sources at " << sources;
    std::set<std::string> inUse = idsInSources(sources);
    // The scan finds the calls: a message of the api command is among them.
    EXPECT_TRUE(inUse.contains("Setting api endpoint to {{.Endpoint}}...")) << inUse.size() << " ids found";
    inUse.merge(idsOfTheCatalogue());

    const auto files = idsOfEachFile();
    for (const std::string& id : inUse) {
        SCOPED_TRACE(id);
        const bool shownAsWritten = IDsWithoutEntry.contains(id);
        for (const auto& [locale, ids] : files) EXPECT_EQ(ids.contains(id), !shownAsWritten) << locale;
    }
    for (const std::string& id : IDsWithoutEntry) EXPECT_TRUE(inUse.contains(id)) << "no longer looked up: " << id;

    // The files also carry entries the host's own tools look up; they are
    // listed here, never a failure, so that an entry the code stopped using
    // can be seen.
    std::string unused;
    for (const std::string& id : files.at("en_US")) {
        if (!inUse.contains(id)) unused += "\n  " + id;
    }
    if (!unused.empty()) std::cout << "Entries no code here looks up:" << unused << '\n';
    RecordProperty("EntriesNotLookedUp", unused);
}

}  // namespace
}  // namespace i18n
