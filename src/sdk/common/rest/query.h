#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace rest {

// Names with their values, as in a URL query or a URL-encoded form.
using Values = std::map<std::string, std::vector<std::string>>;

// Percent-encodes text for a query: letters, digits and "-_.~" stay, a space
// becomes "+", every other byte becomes %XX.
std::string QueryEscape(std::string_view text);

// "name=value" pairs joined by "&", names in ascending byte order, each
// name's values in their order.
std::string EncodeValues(const Values& values);

// Reads a query text. Pairs whose escapes are broken are skipped.
Values ParseQuery(std::string_view query);

// rawUrl with its query replaced by its own values merged with extra (extra
// values after the existing ones of the same name), re-encoded as above. The
// fragment, if any, is kept.
std::string MergeQuery(std::string_view rawUrl, const Values& extra);

}  // namespace rest
