/*
 * Prints an abort's message, if any, flushed at once, and returns its status.
 */
#include "sdk/plugin/abort.h"

namespace pluginsdk {

int ExitStatusFor(const Abort& abort, std::ostream& out) {
    if (abort.message) {
        out << *abort.message << '\n';
        out.flush();
    }
    return abort.status;
}

}  // namespace pluginsdk
