#include "plugin/commands/endpoint_check.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "support/memory_persistor.h"
#include "support/temp_home.h"
#include "sdk/nubira/terminal/color.h"
#include "sdk/plugin/abort.h"
#include "support/fake_plugin_context.h"

namespace commands {
namespace {

using testsupport::MemoryPersistor;
using testsupport::ScopedEnv;

// A setting that cannot be saved must not end in "OK": the next command
// would use the old value.
TEST(StoreSetting, AFailedSaveEndsTheCommand) {
    ScopedEnv restore("api-version", std::nullopt);  // storing also sets it
    terminal::SetColorsEnabled(false);
    auto persistor = std::make_shared<MemoryPersistor>("{}");
    auto settings = pluginsdk::NewPluginConfigFromPersistor(persistor);
    testsupport::FakePluginContext context(settings.get());
    std::istringstream in;
    std::ostringstream out;
    terminal::TerminalUI ui(in, out);

    StoreSetting("api-version", "v2", context, ui);
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(persistor->Text()->find("\"v2\""), std::string::npos);

    persistor->writeError = "disk full";
    EXPECT_THROW(StoreSetting("api-version", "v3", context, ui), pluginsdk::Abort);
    EXPECT_EQ(out.str(), "FAILED\nThe setting api-version could not be saved in the plug-in's settings file.\n\n");
}

}  // namespace
}  // namespace commands
