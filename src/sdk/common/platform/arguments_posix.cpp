/*
 * Keeps the given count and array pointer without copying, so the array must outlive the object.
 */
#include "sdk/common/platform/program.h"

namespace platform {

Arguments::Arguments(int argc, char** argv) : count_(argc), values_(argv) {}

}  // namespace platform
