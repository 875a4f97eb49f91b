/*
 * Tests the Cloud Foundry settings through the public ReadWriter, from first creation of the file
 * to repair, version change, reload and session clearing. Tests about files on disk use
 * CFDiskPersistor in a temporary home and compare the exact text left behind. Those about values
 * alone use a MemoryPersistor, whose text can be looked at after a save. Because the repository
 * loads at the first operation, building one does nothing visible; each test calls a getter or
 * setter to set it going. Reported errors are gathered in an ErrorLog.
 */
#include <gtest/gtest.h>

#include "sdk/common/encoding/base64.h"
#include "sdk/nubira/configuration/core_config/cf_config.h"
#include "sdk/nubira/configuration/core_config/read_writer.h"
#include "support/memory_persistor.h"
#include "support/temp_home.h"

namespace {

using testsupport::ErrorLog;
using testsupport::MemoryPersistor;
using testsupport::ModeOf;
using testsupport::ReadText;
using testsupport::TempHome;
using testsupport::WriteText;

// The repository over a Cloud Foundry file, beside a host file in memory.
std::unique_ptr<core_config::ReadWriter> cfSettings(std::shared_ptr<configuration::Persistor> persistor,
                                                    core_config::ErrorHandler handler) {
    // The host's half gets an empty object of its own, so what a test sees comes from the Cloud
    // Foundry half.
    return core_config::NewCoreConfigFromPersistor(std::move(persistor), std::make_shared<MemoryPersistor>("{}"),
                                                   std::move(handler));
}

// The log is taken by reference and must outlive the returned object, whose handler reports into
// it.
std::unique_ptr<core_config::ReadWriter> cfAt(const std::string& path, ErrorLog& log) {
    return cfSettings(std::make_shared<core_config::CFDiskPersistor>(path), log.Handler());
}

// For tests that expect no errors: there is no handler, and the text is out of the caller's reach
// afterwards.
std::unique_ptr<core_config::ReadWriter> cfOver(const std::string& text) {
    return cfSettings(std::make_shared<MemoryPersistor>(text), nullptr);
}

// The full text of a rebuilt file, in the order of the record's fields. The quota's "guid" and
// "total_reserved_route_ports" are missing because they are left out when empty. %REPOS% stands
// where new and repaired files differ.
constexpr const char* EmptyVersion3 = R"({
  "ConfigVersion": 3,
  "Target": "",
  "APIVersion": "",
  "AuthorizationEndpoint": "",
  "LoggregatorEndPoint": "",
  "DopplerEndPoint": "",
  "UaaEndpoint": "",
  "RoutingAPIEndpoint": "",
  "AccessToken": "",
  "CFOAuthClient": "",
  "CFOAuthClientSecret": "",
  "SSHOAuthClient": "",
  "RefreshToken": "",
  "OrganizationFields": {
    "GUID": "",
    "Name": "",
    "QuotaDefinition": {
      "name": "",
      "memory_limit": 0,
      "instance_memory_limit": 0,
      "total_routes": 0,
      "total_services": 0,
      "non_basic_services_allowed": false,
      "app_instance_limit": 0
    }
  },
  "SpaceFields": {
    "GUID": "",
    "Name": "",
    "AllowSSH": false
  },
  "SSLDisabled": false,
  "AsyncTimeout": 0,
  "Trace": "",
  "ColorEnabled": "",
  "Locale": "",
  "PluginRepos": %REPOS%,
  "MinCLIVersion": "",
  "MinRecommendedCLIVersion": ""
})";

std::string emptyFileWith(const std::string& repos) {
    std::string text = EmptyVersion3;
    // 7 is the length of "%REPOS%". The marker must stay in the template, or find() returns npos
    // and replace() throws.
    text.replace(text.find("%REPOS%"), 7, repos);
    return text;
}

TEST(CFConfig, FirstAccessCreatesTheDirectoryAndFile) {
    TempHome home;
    ErrorLog log;
    auto cf = cfAt(home.Nubira(".cf/config.json"), log);
    // A getter alone is enough to create the directories and the file.
    EXPECT_EQ(cf->APIEndpoint(), "");
    // The file did not exist when the repository was built, so it starts with the community
    // repository and not with null.
    EXPECT_EQ(ReadText(home.Nubira(".cf/config.json")),
              emptyFileWith("[\n    {\n      \"Name\": \"CF-Community\",\n      \"URL\": "
                            "\"https://plugins.cloudfoundry.org\"\n    }\n  ]"));
    // Both directories and the file are owner-only, as the file holds the tokens.
    EXPECT_EQ(ModeOf(home.Nubira()), 0700);
    EXPECT_EQ(ModeOf(home.Nubira(".cf")), 0700);
    EXPECT_EQ(ModeOf(home.Nubira(".cf/config.json")), 0600);
    EXPECT_TRUE(log.errors.empty());
}

TEST(CFConfig, DamagedFilesAreRepairedAndKept) {
    struct Case {
        const char* name;
        std::string content;
        std::string wantLocale;
        std::string wantFile;  // empty: a whole empty version-3 file
        bool kept;             // a copy is kept beside the file, and standard error says so
    };
    // The first and fourth inputs cannot be used at all, so they are replaced and a copy is kept.
    // Empty and blank files have nothing worth keeping. In the last one only SSLDisabled has the
    // wrong type: it becomes false, while Locale and the unknown key Extra survive and no copy is
    // made.
    const Case cases[] = {
        {"not json", "{\"ConfigVersion\": 3, \"Locale\": \"de_DE\"", "", "", true},
        {"empty", "", "", "", false},
        {"only white space", " \n", "", "", false},
        {"not an object", "[1]", "", "", true},
        {"wrong type", R"({"ConfigVersion": 3, "Locale": "de_DE", "SSLDisabled": "yes", "Extra": 1})", "de_DE",
         "{\n  \"ConfigVersion\": 3,\n  \"Locale\": \"de_DE\",\n  \"SSLDisabled\": false,\n  \"Trace\": \"\",\n"
         "  \"Extra\": 1\n}",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        const std::string path = home.Nubira(".cf/config.json");
        WriteText(path, c.content);
        ErrorLog log;
        ::testing::internal::CaptureStderr();
        // Reading the locale triggers the repair, so standard error must already be captured here.
        auto cf = cfAt(path, log);
        EXPECT_EQ(cf->Locale(), c.wantLocale);
        // This save also adds the "Trace" key that the wrong-type case expects in its file.
        cf->SetTrace("");  // a second save says nothing more
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(log.errors.empty());
        // The repositories are null here, not the community entry, because the file existed when
        // the repository was built.
        EXPECT_EQ(ReadText(path), c.wantFile.empty() ? emptyFileWith("null") : c.wantFile);
        EXPECT_EQ(std::filesystem::exists(path + ".corrupt"), c.kept);
        if (c.kept) {
            // The copy holds the damaged bytes unchanged and is owner-only, since it may contain
            // tokens.
            EXPECT_EQ(ReadText(path + ".corrupt"), c.content);
            EXPECT_EQ(ModeOf(path + ".corrupt"), 0600);
            EXPECT_EQ(err, "The settings file " + path + " was not valid JSON and has been replaced; its content is kept in " +
                               path + ".corrupt\n");
        } else {
            EXPECT_EQ(err, "");
        }
    }
}

TEST(CFConfig, ALaterDamagedFileReplacesAnOlderCopy) {
    TempHome home;
    const std::string path = home.Nubira(".cf/config.json");
    // The older copy is longer than "{oops" on purpose: if it were overwritten without being cut,
    // its tail would remain and the comparison would fail.
    WriteText(path + ".corrupt", "older copy, longer than the new one");
    WriteText(path, "{oops");
    ErrorLog log;
    ::testing::internal::CaptureStderr();
    (void)cfAt(path, log)->Locale();
    (void)::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadText(path + ".corrupt"), "{oops");
}

TEST(CFConfig, AByteOrderMarkIsNotDamage) {
    TempHome home;
    const std::string path = home.Nubira(".cf/config.json");
    // The first three bytes are the UTF-8 byte order mark. FutureSetting is a key the record does
    // not know.
    const std::string withMark = "\xEF\xBB\xBF{\"ConfigVersion\": 3, \"Locale\": \"de_DE\", \"FutureSetting\": 1}";
    WriteText(path, withMark);
    ErrorLog log;
    auto cf = cfAt(path, log);
    EXPECT_EQ(cf->Locale(), "de_DE");
    EXPECT_EQ(ReadText(path), withMark);  // reading writes nothing
    cf->SetTrace("true");
    // Saving drops the mark but keeps the unknown key. Trace is inserted before Locale, following
    // the order of the record's fields, and the other missing fields are not added.
    EXPECT_EQ(ReadText(path),
              "{\n  \"ConfigVersion\": 3,\n  \"Trace\": \"true\",\n  \"Locale\": \"de_DE\",\n  \"FutureSetting\": 1\n}");
    EXPECT_FALSE(std::filesystem::exists(path + ".corrupt"));
    EXPECT_TRUE(log.errors.empty());
}

TEST(CFConfig, OtherVersionReadsAsEmptyAndIsRewrittenOnlyBySetters) {
    TempHome home;
    // Target and Locale have familiar names, but version 2 may mean something else by them, so
    // neither may show through.
    const std::string v2 = R"({"ConfigVersion": 2, "Target": "https://api.old", "Locale": "fr_FR"})";
    WriteText(home.Nubira(".cf/config.json"), v2);
    ErrorLog log;
    auto cf = cfAt(home.Nubira(".cf/config.json"), log);
    EXPECT_EQ(cf->APIEndpoint(), "");
    EXPECT_EQ(cf->Locale(), "");
    // Two reads have emptied the record in memory and left the file as it was.
    EXPECT_EQ(ReadText(home.Nubira(".cf/config.json")), v2);

    // The first setter replaces the whole file with a version 3 record. Nothing of the old one is
    // merged, so Target and Locale end up empty.
    cf->SetAPIVersion("2.5");
    std::string want = emptyFileWith("null");
    // 16 is the length of the text "APIVersion": "" with its quotes, colon and space.
    want.replace(want.find("\"APIVersion\": \"\""), 16, "\"APIVersion\": \"2.5\"");
    EXPECT_EQ(ReadText(home.Nubira(".cf/config.json")), want);
    EXPECT_TRUE(log.errors.empty());
}

TEST(CFConfig, UnreadableFileIsReportedAndKept) {
    TempHome home;
    // A directory where the file should be makes reading fail for a privileged user too, so this
    // test needs no change of user.
    std::filesystem::create_directories(home.Nubira(".cf/config.json"));
    ErrorLog log;
    auto cf = cfAt(home.Nubira(".cf/config.json"), log);
    EXPECT_EQ(cf->APIEndpoint(), "");
    cf->SetAPIEndpoint("https://api.new");
    // The getter and the setter each report once: a failed load is not remembered as a success,
    // and the setter does not go on to write.
    ASSERT_EQ(log.errors.size(), 2u);
    // The message names "read" because a directory can be opened for reading; it is the read that
    // fails.
    EXPECT_EQ(log.errors[0], "read " + home.Nubira(".cf/config.json") + ": Is a directory");
    EXPECT_TRUE(std::filesystem::is_directory(home.Nubira(".cf/config.json")));
}

using CFConfigDeathTest = ::testing::Test;

// File permissions do not stop a privileged user, so the body gives up its rights first. It does
// so in the child process of EXPECT_EXIT, which leaves the other tests unaffected. The child's
// memory is lost to the parent, so the checks run inside it and the exit status carries the
// result: 0 for success, 1 for failure.
TEST(CFConfigDeathTest, PermissionErrorIsReportedNotRepaired) {
    TempHome home;
    EXPECT_EXIT(
        {
            testsupport::BecomeUnprivilegedOwnerOf(home.Root());
            const std::string path = home.Nubira(".cf/config.json");
            const std::string valid = R"({"ConfigVersion": 3, "Target": "https://api.kept"})";
            WriteText(path, valid);
            std::filesystem::permissions(path, std::filesystem::perms::none);
            ErrorLog log;
            auto cf = cfAt(path, log);
            cf->SetUAAToken("Bearer x");
            std::filesystem::permissions(path, std::filesystem::perms(0600));
            if (log.errors.empty() || log.errors[0] != "open " + path + ": Permission denied" ||
                ReadText(path) != valid) {
                // The reason goes to standard error, where the death test can show it if the exit
                // code is wrong.
                std::fprintf(stderr, "%s\n", log.errors.empty() ? "no error" : log.errors[0].c_str());
                std::_Exit(1);
            }
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(CFConfig, DopplerEndpointFallsBackToTheLoggingEndpoint) {
    struct Case {
        const char* loggregator;
        const char* doppler;
        const char* want;
    };
    // The second case has the word twice and changes only the first. The third has nothing to
    // replace and is returned as it is. The last shows that an endpoint of its own wins over the
    // derived one.
    const Case cases[] = {
        {"wss://loggregator.sys.example:443", "", "wss://doppler.sys.example:443"},
        {"wss://loggregator.loggregator.example", "", "wss://doppler.loggregator.example"},
        {"wss://logs.example", "", "wss://logs.example"},
        {"", "", ""},
        {"wss://loggregator.example", "wss://doppler.own", "wss://doppler.own"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        // The text states version 3; with another version the record would be emptied on loading.
        auto cf = cfOver("{\"ConfigVersion\": 3}");
        cf->SetLoggregatorEndpoint(c.loggregator);
        // In the first four cases this stores an empty string, which must still leave the fallback
        // in force.
        cf->SetDopplerEndpoint(c.doppler);
        EXPECT_EQ(cf->DopplerEndpoint(), c.want);
    }
}

TEST(CFConfig, PresenceChecks) {
    auto cf = cfOver("{\"ConfigVersion\": 3}");
    EXPECT_FALSE(cf->HasAPIEndpoint());
    cf->SetAPIEndpoint("https://api.example");
    // The endpoint is set but the API version is not, so the check stays false until both are
    // there.
    EXPECT_FALSE(cf->HasAPIEndpoint());
    cf->SetAPIVersion("2.100");
    EXPECT_TRUE(cf->HasAPIEndpoint());

    // A missing GUID is tried here and a missing name for the space below, so each half of the
    // condition is covered once.
    cf->SetOrganizationFields({"", "org", {}});
    EXPECT_FALSE(cf->HasOrganization());
    cf->SetOrganizationFields({"guid", "org", {}});
    EXPECT_TRUE(cf->HasOrganization());
    cf->SetSpaceFields({"guid", "", true});
    EXPECT_FALSE(cf->HasSpace());
    cf->SetSpaceFields({"guid", "space", true});
    EXPECT_TRUE(cf->HasSpace());

    EXPECT_FALSE(cf->IsLoggedIn());
    // Text that is no token still counts as logged in, while the user name decoded from it is
    // empty.
    cf->SetUAAToken("not-a-token");
    EXPECT_TRUE(cf->IsLoggedIn());
    EXPECT_EQ(cf->Username(), "");

    cf->SetUAARefreshToken("refresh");
    // Clears the tokens, the organisation and the space together; the last check shows that the
    // API endpoint stays.
    cf->ClearSession();
    EXPECT_FALSE(cf->IsLoggedIn());
    EXPECT_EQ(cf->UAARefreshToken(), "");
    EXPECT_FALSE(cf->HasOrganization());
    EXPECT_EQ(cf->SpaceFields(), core_config::SpaceFields{});
    EXPECT_EQ(cf->APIEndpoint(), "https://api.example");
}

// Builds "Bearer header.payload.sig". The claims are read from the middle part, and "sig" is no
// real signature, so the tests rely on the signature not being checked.
std::string tokenWithPayload(const std::string& payload) {
    return "Bearer " + encoding::Base64URLEncode("{\"alg\":\"none\"}") + "." + encoding::Base64URLEncode(payload) +
           ".sig";
}

TEST(CFConfig, UserClaimsOfTheAccessToken) {
    // "???" and ">>>" encode to base64url text with "_" and "-".
    const std::string withSpecials = R"({"user_name":"me???","email":"me>>>@example.com","user_id":"u-1"})";
    // Guards the test data: if the encoded text lacked "-" or "_", the first case would pass
    // without trying the base64url alphabet.
    ASSERT_NE(encoding::Base64URLEncode(withSpecials).find('-'), std::string::npos);
    ASSERT_NE(encoding::Base64URLEncode(withSpecials).find('_'), std::string::npos);
    // The payload is 17 bytes, so ordinary base64 ends it with one "=". Decoding must accept that
    // padding although tokens normally come without it.
    const std::string padded = "Bearer a." + encoding::Base64Encode(R"({"user_name":"p"})") + ".c";
    struct Case {
        const char* name;
        std::string token;
        std::string user, email, guid;
    };
    // A token needs the prefix and three parts, so the bare text and the two-part one give
    // nothing. In the last case user_name is fine but user_id is a number, and then all three
    // claims are empty: a payload is taken whole or not at all.
    const Case cases[] = {
        {"minus and underscore", tokenWithPayload(withSpecials), "me???", "me>>>@example.com", "u-1"},
        {"padded payload", padded, "p", "", ""},
        {"empty", "", "", "", ""},
        {"bare jwt", encoding::Base64URLEncode(withSpecials), "", "", ""},
        {"two segments", "Bearer a." + encoding::Base64URLEncode(withSpecials), "", "", ""},
        {"bad base64", "Bearer a.!!!.c", "", "", ""},
        {"not an object", tokenWithPayload("[1,2]"), "", "", ""},
        {"not json", tokenWithPayload("{\"user_name\":"), "", "", ""},
        {"wrong type", tokenWithPayload(R"({"user_name":"me","user_id":7})"), "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto cf = cfOver("{\"ConfigVersion\": 3}");
        cf->SetUAAToken(c.token);
        EXPECT_EQ(cf->Username(), c.user);
        EXPECT_EQ(cf->UserEmail(), c.email);
        EXPECT_EQ(cf->UserGUID(), c.guid);
    }
}

TEST(CFConfig, OrganisationConversionDropsReservedRoutePorts) {
    // The limits of -1 must come through as they are, and the five reserved ports are there to be
    // lost.
    auto persistor = std::make_shared<MemoryPersistor>(R"({"ConfigVersion": 3, "OrganizationFields": {
        "GUID": "o1", "Name": "org", "QuotaDefinition": {"guid": "q1", "name": "quota", "memory_limit": 10240,
        "instance_memory_limit": -1, "total_routes": 1000, "total_services": 100,
        "non_basic_services_allowed": true, "app_instance_limit": -1, "total_reserved_route_ports": 5}}})");
    auto cf = cfSettings(persistor, nullptr);
    // The numbers follow the record's order: memory, instance memory, routes, services, the
    // non-basic flag and application instances.
    const core_config::OrganizationFields want{"o1", "org", {"q1", "quota", 10240, -1, 1000, 100, true, -1}};
    EXPECT_EQ(cf->OrganizationFields(), want);

    // Writing back exactly what was read still changes the file, because the exchanged type cannot
    // carry the reserved ports. The quota's own GUID does survive.
    cf->SetOrganizationFields(cf->OrganizationFields());
    EXPECT_EQ(persistor->Text()->find("total_reserved_route_ports"), std::string::npos);
    EXPECT_NE(persistor->Text()->find("\"guid\": \"q1\""), std::string::npos);
    EXPECT_EQ(cf->OrganizationFields(), want);

    cf->SetOrganizationFields({"o2", "other", {}});
    // An empty quota GUID leaves its key out. The search is case-sensitive, so the organisation's
    // "GUID" key does not match.
    EXPECT_EQ(persistor->Text()->find("\"guid\""), std::string::npos);
}

TEST(CFConfig, ReloadSeesChangesOfOtherProcesses) {
    TempHome home;
    WriteText(home.Nubira(".cf/config.json"), R"({"ConfigVersion": 3, "Locale": "de_DE"})");
    ErrorLog log;
    auto cf = cfAt(home.Nubira(".cf/config.json"), log);
    EXPECT_EQ(cf->Locale(), "de_DE");
    // Stands in for another process: the file changes without the repository being told.
    WriteText(home.Nubira(".cf/config.json"), R"({"ConfigVersion": 3, "Locale": "ja_JP"})");
    // The record was loaded by the first getter, so the old value is still served.
    EXPECT_EQ(cf->Locale(), "de_DE");
    // The new repository reads the file at its next operation and finds the changed locale.
    cf->ReloadCF();
    EXPECT_EQ(cf->Locale(), "ja_JP");
    EXPECT_TRUE(log.errors.empty());
}

TEST(CFConfig, CarriedFieldsSurviveASave) {
    // These three fields have no getter or setter in the ReadWriter, so only a look at the saved
    // text can show that they were kept.
    auto persistor = std::make_shared<MemoryPersistor>(
        R"({"ConfigVersion": 3, "CFOAuthClient": "cf", "AsyncTimeout": 15, "PluginRepos": [{"Name": "R", "URL": "u"}]})");
    auto cf = cfSettings(persistor, nullptr);
    // Changes an unrelated field, because a save is needed before there is anything to compare.
    cf->SetTrace("true");
    const std::string& saved = *persistor->Text();
    EXPECT_NE(saved.find("\"CFOAuthClient\": \"cf\""), std::string::npos);
    EXPECT_NE(saved.find("\"AsyncTimeout\": 15"), std::string::npos);
    EXPECT_NE(saved.find("\"Name\": \"R\""), std::string::npos);
    EXPECT_NE(saved.find("\"Trace\": \"true\""), std::string::npos);
}

}  // namespace
