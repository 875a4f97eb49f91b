#include "sdk/plugin/abort.h"

#include <cstdint>

#include "sdk/common/encoding/integers.h"

namespace pluginsdk {

int ExitStatusFor(const Abort& abort, std::ostream& out) {
    const std::string& v = abort.value;
    if (const auto status = encoding::ParseInteger<std::int64_t>(v)) return static_cast<int>(*status);
    out << v << '\n';
    out.flush();
    return 1;
}

}  // namespace pluginsdk
