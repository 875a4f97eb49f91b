#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

struct CaseInsensitiveLess {
    bool operator()(std::string_view a, std::string_view b) const;
    using is_transparent = void;
};

using HeaderMap = std::map<std::string, std::string, CaseInsensitiveLess>;

// One request as the handlers see it, independent of the HTTP library.
struct Incoming {
    std::string method;
    std::string path;                   // decoded, without the query
    std::vector<std::string> segments;  // the path split at "/", each segment decoded on its own
    std::string query;                  // raw, without "?"
    HeaderMap headers;
    std::string body;
    std::string host;  // the Host header, used to build links back to this server

    // Empty when absent.
    std::string Header(std::string_view name) const;
    // Fields of an application/x-www-form-urlencoded body.
    std::map<std::string, std::string> Form() const;
};

std::string PercentDecode(std::string_view text, bool plusIsSpace);

// Splits a raw request target ("/a/b%2Fc?x=1") into decoded segments; the query goes to *query.
std::vector<std::string> SplitTarget(std::string_view target, std::string* query);

}  // namespace sim
