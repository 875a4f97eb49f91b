/*
 * Turns the command line into an Options value, or into one message that names the first problem
 * found. A table ties each option that takes a value to a function writing straight into the
 * Options being built, while bare switches are matched in the loop before the table is consulted.
 * Checks on ranges and on pairs of options wait until the loop is done, so the order of the
 * options does not matter to them.
 */
#include "options.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <map>

namespace sim {

// The defaults quoted here are plain text, so a changed default in Options has to be changed here
// as well. Printed on standard output for --help and after the message when parsing fails.
const char* const Usage =
    "Usage: halvo-sim [options]\n"
    "A loopback stand-in for the Halvo service, its IAM and UAA token endpoints and the plug-in repository.\n"
    "\n"
    "  --port N                  port on 127.0.0.1 (default 0: any free port)\n"
    "  --port-file PATH          also write the chosen port to this file\n"
    "  --cert FILE --key FILE    serve HTTPS with this certificate and key (PEM)\n"
    "  --kube-api                also serve the clusters' Kubernetes API over HTTPS on a port of its own;\n"
    "                            new clusters get it as their master URL, its certificate is signed by\n"
    "                            the CA in their configuration archives, it takes IAM access tokens\n"
    "  --kube-api-port N         the port of the Kubernetes API (default 0: any free port; implies --kube-api)\n"
    "  --api-version V           path prefix of the service API (default v1)\n"
    "  --token-lifetime S        lifetime of issued access tokens in seconds (default 3600)\n"
    "  --refresh-lifetime S      lifetime of refresh tokens in seconds (default 2592000)\n"
    "  --single-use-refresh      accept each refresh token for one renewal only\n"
    "  --client-secret S         secret of the IAM client \"nb\" (default nb)\n"
    "  --apikey KEY              accept only these API keys (repeatable; default: any)\n"
    "  --user NAME:PASSWORD      accept only these users (repeatable; default: any)\n"
    "  --user-name NAME          the user an API key logs in as (default demo@example.com)\n"
    "  --account ID              the account in issued tokens\n"
    "  --ims-account ID          the infrastructure account in issued tokens\n"
    "  --clusters N --workers M  start with N clusters of M workers each\n"
    "  --provision-seconds S     how long deploying and provisioning, worker actions and removals take\n"
    "                            (default 0: at once; fractions such as 0.5 allowed)\n"
    "  --plugin-versions LIST    comma-separated versions the plug-in repository lists\n"
    "  --faults FILE             fault overrides to start with (JSON, as POST /_sim/faults)\n"
    "  --request-log-limit N     requests kept for GET /_sim/requests (default 10000)\n"
    "  --threads N               request threads (default 32)\n"
    "  --log-requests            print each request on standard error\n";

namespace {

// The whole text must be the number: "80" passes, while "80x", " 80", "+80", an empty text and a
// value too large for T fail. An unsigned target such as requestLogLimit also refuses "-1". "80x"
// still leaves 80 in *out, so a caller must not use the target after false.
template <class T>
bool parseNumber(const std::string& text, T* out) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *out);
    return error == std::errc() && end == text.data() + text.size();
}

std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    // Empty parts are dropped, so "a,,b," gives "a" and "b", and an empty text gives an empty
    // list. After a trailing comma start equals the size, which substr still accepts.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!part.empty()) parts.push_back(part);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return parts;
}

}  // namespace

std::expected<Options, std::string> ParseOptions(int argc, char** argv) {
    Options o;
    // Set before the loop, so that --user-name, --account and --ims-account replace single fields
    // of it.
    o.tokens.identity = Identity{"demo@example.com", "demo@example.com", "NBid-550000A1B2", "7f3e2a1b9c8d4e5f6a7b8c9d0e1f2a3b",
                                 "1823456"};
    // These two helpers make the table's setters. The pointer is captured by value because the
    // setter outlives the helper call; it points into o, which outlives the table.
    auto number = [](auto* target) {
        return [target](const std::string& v) { return parseNumber(v, target); };
    };
    auto text = [](std::string* target) {
        return [target](const std::string& v) { return *target = v, true; };
    };
    // A setter returns false to refuse its value, which ends parsing. Giving an option twice keeps
    // the later value, except that --apikey and --user add to what is there.
    std::map<std::string, std::function<bool(const std::string&)>> valued = {
        {"--port", number(&o.port)},
        {"--port-file", text(&o.portFile)},
        {"--kube-api-port", [&](const std::string& v) { return o.kubeAPI = true, parseNumber(v, &o.kubeAPIPort); }},
        {"--cert", text(&o.server.certFile)},
        {"--key", text(&o.server.keyFile)},
        {"--api-version", text(&o.server.apiVersion)},
        {"--token-lifetime", number(&o.tokens.lifetime)},
        {"--refresh-lifetime", number(&o.tokens.refreshLifetime)},
        {"--client-secret", text(&o.tokens.clientSecret)},
        {"--apikey", [&](const std::string& v) { return o.tokens.apiKeys.insert(v), !v.empty(); }},
        {"--user",
         [&](const std::string& v) {
             // Split at the first colon, so a password may hold colons: "ann:a:b" is user "ann"
             // with password "a:b". An empty name is refused, an empty password is not.
             size_t colon = v.find(':');
             if (colon == std::string::npos || colon == 0) return false;
             o.tokens.users[v.substr(0, colon)] = v.substr(colon + 1);
             return true;
         }},
        {"--user-name", [&](const std::string& v) { return o.tokens.identity.userName = o.tokens.identity.email = v, true; }},
        {"--account", text(&o.tokens.identity.bss)},
        {"--ims-account", text(&o.tokens.identity.ims)},
        {"--clusters", number(&o.clusters)},
        {"--workers", number(&o.workers)},
        {"--provision-seconds", number(&o.provisionSeconds)},
        {"--plugin-versions", [&](const std::string& v) { return o.pluginVersions = splitList(v), true; }},
        {"--faults", text(&o.faultsFile)},
        {"--request-log-limit", number(&o.requestLogLimit)},
        {"--threads", number(&o.server.threads)},
    };
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on after --help, so a bad option elsewhere on the line still gives an
            // error instead of the help text.
            o.help = true;
            continue;
        }
        if (arg == "--log-requests") {
            o.server.logRequests = true;
            continue;
        }
        if (arg == "--kube-api") {
            o.kubeAPI = true;
            continue;
        }
        if (arg == "--single-use-refresh") {
            o.tokens.singleUseRefresh = true;
            continue;
        }
        std::string value;
        bool inlineValue = false;
        // "--user=ann:x=y" splits at the first "=", leaving "ann:x=y" as the value. The switches
        // above were compared before this split, so "--kube-api=1" ends up as an unknown option.
        if (size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            inlineValue = true;
        }
        auto flag = valued.find(arg);
        if (flag == valued.end()) return std::unexpected("unknown option " + arg);
        // The flag, not an empty value, decides this: "--cert=" passes an empty text on and leaves
        // the next argument alone. Otherwise the next argument is the value even if it starts with
        // a dash, so "--port -1" gets as far as the range check.
        if (!inlineValue) {
            if (i + 1 >= argc) return std::unexpected("option " + arg + " needs a value");
            value = argv[++i];
        }
        if (!flag->second(value)) return std::unexpected("invalid value for " + arg + ": " + value);
    }
    if (o.port < 0 || o.port > 65535) return std::unexpected("the port must be 0 to 65535");
    if (o.kubeAPIPort < 0 || o.kubeAPIPort > 65535) return std::unexpected("--kube-api-port must be 0 to 65535");
    // The two differ only when exactly one of them was given.
    if (o.server.certFile.empty() != o.server.keyFile.empty()) return std::unexpected("--cert and --key go together");
    if (o.clusters < 0 || o.workers < 0) return std::unexpected("--clusters and --workers cannot be negative");
    // from_chars reads "inf" and "nan" as doubles, and NaN is not less than 0, so the comparison
    // alone would let it through.
    if (!std::isfinite(o.provisionSeconds) || o.provisionSeconds < 0)
        return std::unexpected("--provision-seconds must be a number of seconds, at least 0");
    if (o.server.threads < 2) return std::unexpected("--threads must be at least 2");
    if (o.tokens.lifetime <= 0) return std::unexpected("--token-lifetime must be positive");
    return o;
}

}  // namespace sim
