#include "sdk/plugin/plugin_config.h"

namespace plugin {

std::string TypeError::message() const {
    return "plugin config: " + Key + " - unable to convert value to type " + ExpectedType + ".";
}

}  // namespace plugin
