/*
 * Compares the exact bytes that messages and tables write, using string streams. Colours are a
 * global setting, so each test sets them before writing, and the one that turns them on turns them
 * off again.
 */
#include "sdk/nubira/terminal/ui.h"

#include <gtest/gtest.h>

#include <sstream>

#include "sdk/nubira/terminal/color.h"

namespace {

struct Terminal {
    std::istringstream in;
    std::ostringstream out;
    terminal::TerminalUI ui{in, out};
};

TEST(UI, MessagesWithColoursOff) {
    terminal::SetColorsEnabled(false);
    Terminal t;
    // Format-like text must come out unchanged.
    t.ui.Say("Listing clusters for 100% {{.Name}} %s...");
    t.ui.Ok();
    EXPECT_EQ(t.out.str(), "Listing clusters for 100% {{.Name}} %s...\nOK\n");
}

TEST(UI, MessagesWithColoursOn) {
    terminal::SetColorsEnabled(true);
    Terminal t;
    t.ui.Say("plain");
    t.ui.Ok();
    EXPECT_EQ(t.out.str(), "plain\n\x1b[1;32mOK\x1b[0m\n");
    terminal::SetColorsEnabled(false);
}

TEST(UI, TableAndWriterShareTheOutput) {
    terminal::SetColorsEnabled(false);
    Terminal t;
    t.ui.Writer() << "raw\n";
    auto table = t.ui.Table({"ID", "Name"});
    table->Add({"1", "a"});
    table->Print();
    // "1" is filled to the width of "ID", then three spaces follow, making four.
    EXPECT_EQ(t.out.str(), "raw\nID   Name   \n1    a   \n");
}

}  // namespace
