/*
 * Checks questions whose input is a string stream rather than a terminal. Each test builds a
 * Session, lets its UI read the prepared input, and compares both the answer and the exact output.
 * No terminal echoes such input, so a visible question writes the answer itself, while a hidden
 * one writes just a line end.
 */
#include "sdk/nubira/terminal/prompt.h"

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>

#include "sdk/nubira/terminal/color.h"
#include "sdk/nubira/terminal/ui.h"

namespace {

// The UI is declared last because it is built from the two streams, and members are initialised in
// the order of declaration.
struct Session {
    explicit Session(std::string input) : in(std::move(input)) { terminal::SetColorsEnabled(false); }
    std::istringstream in;
    std::ostringstream out;
    terminal::TerminalUI ui{in, out};
};

TEST(Confirm, OnlyYesConfirmsAndNothingIsAskedTwice) {
    struct Case {
        const char* input;
        bool want;
        const char* output;
    };
    // The answer is trimmed before it is shown and compared, so " Yes \r\n" appears as "Yes" and
    // confirms. An empty line still ends the output line; input that ends without a line end
    // leaves the question open.
    const Case cases[] = {
        {"YES\n", true, "Remove mycluster? (Y/N)> YES\n"},
        {"y\n", true, "Remove mycluster? (Y/N)> y\n"},
        {" Yes \r\n", true, "Remove mycluster? (Y/N)> Yes\n"},
        {"n\n", false, "Remove mycluster? (Y/N)> n\n"},
        {"  No \r\n", false, "Remove mycluster? (Y/N)> No\n"},
        // Any other word is not asked again.
        {"maybe\nyes\n", false, "Remove mycluster? (Y/N)> maybe\n"},
        {"yess\n", false, "Remove mycluster? (Y/N)> yess\n"},
        {"\n", false, "Remove mycluster? (Y/N)> \n"},
        {"", false, "Remove mycluster? (Y/N)> "},
        // A last line without its line end is not an answer.
        {"yes", false, "Remove mycluster? (Y/N)> "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.input << '"');
        Session s(c.input);
        EXPECT_EQ(s.ui.Confirm("Remove mycluster? (Y/N)"), c.want);
        EXPECT_EQ(s.out.str(), c.output);
    }
}

TEST(Prompt, RedirectedAnswerIsShownAfterTheQuestion) {
    Session s("  mycluster  \nnext\n");
    std::string first;
    ASSERT_TRUE(s.ui.Prompt("Cluster name", nullptr).Resolve(&first));
    EXPECT_EQ(first, "mycluster");
    EXPECT_EQ(s.out.str(), "Cluster name> mycluster\n");
    // Nothing past the first answer's line end was consumed.
    std::string second;
    // Both questions read the same stream, so the second finds "next" only if the first stopped
    // right after its own line.
    ASSERT_TRUE(s.ui.Prompt("Second", nullptr).Resolve(&second));
    EXPECT_EQ(second, "next");
}

TEST(Prompt, EmptyAnswerKeepsTheValueWhichIsNotShown) {
    Session s(" \n");
    // The variable passed to Resolve carries the default: the line " \n" trims to nothing, so
    // "8080" stays.
    std::string port = "8080";
    ASSERT_TRUE(s.ui.Prompt("Port", nullptr).Resolve(&port));
    EXPECT_EQ(port, "8080");
    EXPECT_EQ(s.out.str(), "Port> \n");
}

TEST(Prompt, PartialLastLineIsEndOfInput) {
    Session s("abc");
    std::string answer = "default";
    const Status status = s.ui.Prompt("Name", nullptr).Resolve(&answer);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message, terminal::ErrEndOfInput);
    EXPECT_EQ(answer, "default");
}

TEST(Prompt, MarkerInThePromptColour) {
    Session s("x\n");
    // This must follow the Session, whose constructor turns colours off.
    terminal::SetColorsEnabled(true);
    std::string v;
    ASSERT_TRUE(s.ui.Prompt("W", nullptr).Resolve(&v));
    terminal::SetColorsEnabled(false);
    EXPECT_EQ(s.out.str(), "W\x1b[1;36m>\x1b[0m x\n");
}

TEST(Prompt, MaxLengthRefusesALongerLineAndReadsNoFurther) {
    struct Case {
        const char* input;
        bool hidden;
        const char* answer;  // null: refused as too long
        const char* output;
        const char* unread;  // what the next read finds
    };
    // The limit is 4. "abcd" fits and its line end is consumed too; "abcde" is refused once its
    // fifth byte is read, which leaves "\nrest\n", and "abcdefgh" leaves "fgh". On refusal a
    // hidden question still ends its line, a visible one does not.
    const Case cases[] = {
        {"abcd\nrest\n", false, "abcd", "Key> abcd\n", "rest\n"},
        {"abcde\nrest\n", false, nullptr, "Key> ", "\nrest\n"},
        {"abcdefgh", false, nullptr, "Key> ", "fgh"},
        {"abcd\n", true, "abcd", "Key> \n", ""},
        {"abcde\n", true, nullptr, "Key> \n", "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.input << '"' << (c.hidden ? " hidden" : ""));
        Session s(c.input);
        terminal::PromptOptions options;
        options.HideInput = c.hidden;
        options.MaxLength = 4;
        std::string answer = "before";
        const Status status = s.ui.Prompt("Key", &options).Resolve(&answer);
        if (c.answer != nullptr) {
            ASSERT_TRUE(status);
            EXPECT_EQ(answer, c.answer);
        } else {
            ASSERT_FALSE(status);
            EXPECT_EQ(status.error().message, terminal::ErrInputTooLong);
            EXPECT_EQ(answer, "before");
        }
        EXPECT_EQ(s.out.str(), c.output);
        // Stream buffer iterators take the rest byte by byte, line ends included, where formatted
        // reading would skip white space.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(s.in), {}), c.unread);
    }
}

TEST(AskForPassword, RedirectedInputIsNotShown) {
    Session s("secret\n");
    EXPECT_EQ(s.ui.AskForPassword("Password"), "secret");
    EXPECT_EQ(s.out.str(), "Password> \n");
    // Without a line end there is no answer: AskForPassword drops the failed status and returns
    // its still empty string.
    Session ended("secret");
    EXPECT_EQ(ended.ui.AskForPassword("Password"), "");
    EXPECT_EQ(ended.out.str(), "Password> \n");
}

}  // namespace
