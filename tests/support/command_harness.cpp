/*
 * Runs a command line through the real command-line app inside the test process and hands back its
 * exit status and its three kinds of output. The constructor prepares a logged-in context once;
 * each Run then builds new streams and a new app around it. Settings, tokens, clock, recorded
 * sleeps and flags read belong to the harness and carry over from one Run to the next. Tokens are
 * dated by the harness's clock, not the machine's, so moving that clock can make them expire.
 */
#include "support/command_harness.h"

#include <cstdlib>
#include <sstream>

#include "plugin/commands/command.h"
#include "plugin/commands/dispatcher.h"
#include "plugin/i18n/detection/system_locale_detector.h"
#include "plugin/i18n/i18n.h"
#include "plugin/models/command_metadata.h"
#include "sdk/common/encoding/base64.h"
#include "sdk/nubira/terminal/color.h"
#include "sdk/plugin/abort.h"

namespace testsupport {

namespace {

// Settings a command may also put into the environment, where they win over
// the stored ones.
const char* const SettingVariables[] = {"api-endpoint", "api-version", "api-skip-ssl-validation", "latest-version",
                                        "latest-version-checked"};

// The environment belongs to the whole process, so this runs both before and after each harness;
// otherwise a variable set in one test would override the stored settings of the next.
void unsetSettingVariables() {
    for (const char* name : SettingVariables) ::unsetenv(name);
}

// Puts the claims in the middle part of the token. The last part is a fixed text, not computed
// from the claims, so such a token suits only code that does not verify it.
std::string jwt(const std::string& claims) {
    return encoding::Base64URLEncode(R"({"alg":"RS256","typ":"JWT"})") + "." + encoding::Base64URLEncode(claims) +
           ".c2lnbmF0dXJl";
}

}  // namespace

// settings is built from persistor and context from settings, so the header must declare the three
// in that order.
CommandHarness::CommandHarness() : settings(pluginsdk::NewPluginConfigFromPersistor(persistor)), context(settings.get()) {
    unsetSettingVariables();
    terminal::SetColorsEnabled(false);
    i18n::Init("en_US", i18n::SystemLocaleDetector());
    models::UseTranslation(i18n::T);
    (void)settings->Set("api-endpoint", json::Value("https://pelorin.test"));
    context.accountID = "account-1";
    context.org.GUID = "org-1";
    context.space.GUID = "space-1";
    context.iamToken = "Bearer " + ValidToken("iam");
    context.uaaToken = "bearer " + ValidToken("uaa");
    context.iamRefreshToken = "refresh-1";
    context.directory = "/nonexistent/plugin-home";
}

CommandHarness::~CommandHarness() { unsetSettingVariables(); }

CommandOutcome CommandHarness::Run(std::vector<std::string> args, const std::string& input) {
    std::istringstream in(input);
    std::ostringstream messages, out, err;
    terminal::TerminalUI ui(in, messages);
    commands::Services services{ui, out, context,
                                Runtime{.httpClient = http.Factory(),
                                        .now = [this] { return now; },
                                        .sleep =
                                            [this](std::chrono::milliseconds d) {
                                                // Nothing really sleeps. Three sleeps of 1 s, for
                                                // example, leave three entries and a clock 3 s
                                                // further on, so a long wait with a timeout runs
                                                // through at once.
                                                sleeps.push_back(d);
                                                now += d;
                                            }},
                                err, errIsTerminal};
    commands::cli::App app = commands::GetCLIApp(services);
    // Wraps the app's own handler, which is moved into the new one first, so the command still
    // runs as usual and the flags it reads are noted as well.
    app.runCommand = [this, run = std::move(app.runCommand)](const commands::Command& command,
                                                             commands::cli::Context& c) {
        struct Record {
            CommandHarness& harness;
            const commands::cli::Context& context;
            // A destructor does this so that the flags are also recorded when the command ends by
            // throwing. The names are copied because the set outlives the context they come from.
            ~Record() {
                for (std::string_view name : context.FlagsRead()) harness.flagsRead.insert(std::string(name));
            }
        } record{*this, c};
        run(command, c);
    };
    // Takes the place of the program's name, which callers leave out.
    args.insert(args.begin(), "kube");
    CommandOutcome outcome;
    try {
        outcome.status = app.Run(args, messages, messages);
    } catch (const pluginsdk::Abort& abort) {
        // Turns an abort into the status the user would see. It may add to messages, so the
        // streams are read only after this. Other exceptions pass through to the test.
        outcome.status = pluginsdk::ExitStatusFor(abort, messages);
    }
    outcome.out = out.str();
    outcome.messages = messages.str();
    outcome.err = err.str();
    return outcome;
}

std::string CommandHarness::ValidToken(const std::string& marker) const {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    // With the clock at its starting value of 1800000000, exp is 1800003600.
    return jwt(R"({"exp":)" + std::to_string(seconds + 3600) + R"(,"sub":")" + marker + R"("})");
}

std::string CommandHarness::TokenExpiringIn(int seconds, const std::string& marker) const {
    const auto nowSeconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    // A count of 0 gives a token that expires at this very moment, and a negative one a token
    // already expired.
    return jwt(R"({"exp":)" + std::to_string(nowSeconds + seconds) + R"(,"sub":")" + marker + R"("})");
}

std::string CommandHarness::ExpiredToken(const std::string& marker) const {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    return jwt(R"({"exp":)" + std::to_string(seconds - 1) + R"(,"sub":")" + marker + R"("})");
}

}  // namespace testsupport
