#include "sdk/plugin/abort.h"

#include <charconv>
#include <cstdint>

namespace plugin {

int exitStatusFor(const Abort& abort, std::ostream& out) {
    const std::string& v = abort.value;
    std::size_t digitsStart = (!v.empty() && (v[0] == '-' || v[0] == '+')) ? 1 : 0;
    bool numeric = v.size() > digitsStart;
    for (std::size_t i = digitsStart; numeric && i < v.size(); ++i) numeric = v[i] >= '0' && v[i] <= '9';
    if (numeric) {
        std::int64_t status = 0;
        const char* begin = v.data() + (v[0] == '+' ? 1 : 0);
        if (std::from_chars(begin, v.data() + v.size(), status).ec == std::errc()) return static_cast<int>(status);
    }
    out << v << '\n';
    out.flush();
    return 1;
}

}  // namespace plugin
