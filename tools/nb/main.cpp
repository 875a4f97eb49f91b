// nb: a small stand-in for the Nubira command-line tool, as far as a plug-in
// sees it: it installs and runs plug-ins, logs in and keeps the settings
// files the plug-in reads.

#include <iostream>
#include <string>
#include <vector>

#include "host.h"
#include "plugin_commands.h"
#include "session_commands.h"

namespace {

// The defaults in brackets repeat the ones LoginCommand applies for -r, -o and -s, so both places
// must change together.
const char* const Usage =
    "Usage: nb COMMAND [ARGS...]\n"
    "\n"
    "  nb login -a ENDPOINT --apikey KEY|@FILE   log in with an API key\n"
    "  nb login -a ENDPOINT -u USER [-p PASSWORD] log in as a user (the password is read when not given)\n"
    "  nb login -a ENDPOINT --passcode CODE       log in with a one-time passcode\n"
    "           [-r REGION] [-o ORG] [-s SPACE]   what to target (us-south, demo-org, dev)\n"
    "  nb logout                                  forget the tokens, account, org and space\n"
    "  nb config --locale LOCALE                  set the language of nb and its plug-ins (CLEAR: the system's)\n"
    "  nb plugin install PATH                     install a plug-in executable\n"
    "  nb plugin list                             list the installed plug-ins\n"
    "  nb NAMESPACE COMMAND [ARGS...]             run a plug-in command, for example: nb pel clusters\n"
    "  nb help                                    show this text\n"
    "\n"
    "The settings live in $NUBIRA_HOME/.nubira (default: the home directory).\n";

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Help is recognised only as the first word; in "nb login --help" the flag goes to
    // LoginCommand. The text is the same with no arguments at all, but the status is then 1, so a
    // script can tell a missing command from a request for help.
    if (args.empty() || args[0] == "help" || args[0] == "-h" || args[0] == "--help") {
        std::cout << Usage;
        return args.empty() ? 1 : 0;
    }
    std::string command = args[0];
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "login") return nb::LoginCommand(rest);
    if (command == "logout") return nb::LogoutCommand(rest);
    if (command == "config") return nb::ConfigCommand(rest);
    if (command == "plugin") return nb::PluginCommand(rest);
    // Any other word is taken as a plug-in namespace: "nb pel clusters" passes "pel" and the list
    // {"clusters"}. The built-in names are compared first, so a plug-in whose namespace is "login"
    // or "config" could not be reached from here.
    return nb::RunPluginNamespace(command, rest);
}
