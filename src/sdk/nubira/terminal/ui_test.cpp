#include "sdk/nubira/terminal/ui.h"

#include <gtest/gtest.h>

#include <sstream>

#include "sdk/nubira/terminal/color.h"
#include "sdk/nubira/trace/logger.h"

namespace {

class RecordingPrinter : public trace::Printer {
public:
    explicit RecordingPrinter(std::vector<std::string>& entries) : entries(entries) {}
    void Print(std::string_view text) override { entries.emplace_back(text); }
    void Printf(std::string_view text) override { entries.emplace_back(text); }
    void Println(std::string_view text) override { entries.emplace_back(text); }
    std::vector<std::string>& entries;
};

struct Terminal {
    std::istringstream in;
    std::ostringstream out;
    terminal::TerminalUI ui{in, out};
};

TEST(UI, MessagesWithColoursOff) {
    terminal::SetColorsEnabled(false);
    Terminal t;
    t.ui.Say("Listing clusters for 100% {{.Name}} %s...");
    t.ui.Warn("50% done %d");
    t.ui.Ok();
    EXPECT_EQ(t.out.str(), "Listing clusters for 100% {{.Name}} %s...\n50% done %d\nOK\n");
}

TEST(UI, MessagesWithColoursOn) {
    terminal::SetColorsEnabled(true);
    Terminal t;
    t.ui.Warn("careful");
    t.ui.Ok();
    EXPECT_EQ(t.out.str(), "\x1b[1;35mcareful\x1b[0m\n\x1b[1;32mOK\x1b[0m\n");
    terminal::SetColorsEnabled(false);
}

TEST(UI, FailedWritesThreeLinesAndTwoTraceEntries) {
    terminal::SetColorsEnabled(true);
    std::vector<std::string> entries;
    trace::SetLogger(std::make_unique<RecordingPrinter>(entries));
    Terminal t;
    t.ui.Failed("Cluster 'my%scluster' not found");
    EXPECT_EQ(t.out.str(), "\x1b[1;31mFAILED\x1b[0m\nCluster 'my%scluster' not found\n\n");
    EXPECT_EQ(entries, (std::vector<std::string>{"FAILED", "Cluster 'my%scluster' not found\n"}));
    trace::SetLogger(std::make_unique<trace::NullLogger>());
    terminal::SetColorsEnabled(false);
}

TEST(UI, TableAndWriterShareTheOutput) {
    terminal::SetColorsEnabled(false);
    Terminal t;
    t.ui.Writer() << "raw\n";
    auto table = t.ui.Table({"ID", "Name"});
    table->Add({"1", "a"});
    table->Print();
    EXPECT_EQ(t.out.str(), "raw\nID   Name   \n1    a   \n");
}

}  // namespace
