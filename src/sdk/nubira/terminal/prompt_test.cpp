#include "sdk/nubira/terminal/prompt.h"

#include <gtest/gtest.h>

#include <sstream>

#include "sdk/nubira/terminal/color.h"
#include "sdk/nubira/terminal/ui.h"

namespace {

struct Session {
    explicit Session(std::string input) : in(std::move(input)) { terminal::SetColorsEnabled(false); }
    std::istringstream in;
    std::ostringstream out;
    terminal::TerminalUI ui{in, out};
};

TEST(Confirm, AnswersAndTheirDefaults) {
    struct Case {
        const char* input;
        bool defaultValue;
        bool want;
        const char* output;
    };
    const Case cases[] = {
        {"YES\n", false, true, "Remove mycluster? (Y/N)> YES\n"},
        {"y\n", false, true, "Remove mycluster? (Y/N)> y\n"},
        {"n\n", true, false, "Remove mycluster? (Y/N)> n\n"},
        {"  No \r\n", true, false, "Remove mycluster? (Y/N)> No\n"},
        // Any other word is not asked again.
        {"maybe\nyes\n", false, false, "Remove mycluster? (Y/N)> maybe\n"},
        {"maybe\n", true, true, "Remove mycluster? (Y/N)> maybe\n"},
        {"\n", false, false, "Remove mycluster? (Y/N)> \n"},
        {"\n", true, true, "Remove mycluster? (Y/N)> \n"},
        {"", true, true, "Remove mycluster? (Y/N)> "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.input << " default " << c.defaultValue);
        Session s(c.input);
        EXPECT_EQ(s.ui.ConfirmWithDefault(c.defaultValue, "Remove mycluster? (Y/N)"), c.want);
        EXPECT_EQ(s.out.str(), c.output);
    }
    Session plain("\n");
    EXPECT_FALSE(plain.ui.Confirm("Sure?"));
}

TEST(Ask, RedirectedInputIsShownAfterTheQuestion) {
    Session s("  mycluster  \nnext\n");
    EXPECT_EQ(s.ui.Ask("Cluster name"), "mycluster");
    EXPECT_EQ(s.out.str(), "Cluster name> mycluster\n");
    EXPECT_EQ(s.ui.Ask("Second"), "next");
}

TEST(Ask, PartialLastLineIsNotUsed) {
    Session s("abc");
    EXPECT_EQ(s.ui.Ask("Name"), "");
    Session direct("abc");
    std::string answer = "default";
    const Status status = direct.ui.Prompt("Name", nullptr).Resolve(&answer);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message, terminal::ErrEndOfInput);
    EXPECT_EQ(answer, "default");
}

TEST(AskForPassword, RedirectedInputIsNotShown) {
    Session s("secret\n");
    EXPECT_EQ(s.ui.AskForPassword("Password"), "secret");
    EXPECT_EQ(s.out.str(), "Password> \n");
}

TEST(Prompt, DefaultsShownByKind) {
    std::int64_t port = 8080;
    bool flag = false;
    bool on = true;
    std::string text;
    double ratio = 1e6;
    double plain = 123456.5;
    float tiny = 0.00001f;
    float tenth = 0.1f;
    std::any slot = std::uint16_t{7};
    struct Case {
        const char* name;
        terminal::Destination destination;
        bool required;
        const char* display;
    };
    const Case cases[] = {
        {"number", &port, false, "Port (8080)> \n"},
        {"number required", &port, true, "Port> \n"},
        {"bool false", &flag, false, "Port [y/N]> \n"},
        {"bool true", &on, false, "Port [Y/n]> \n"},
        {"bool required", &on, true, "Port [y/n]> \n"},
        {"empty text", &text, false, "Port ()> \n"},
        {"large float in exponent form", &ratio, false, "Port (1e+06)> \n"},
        {"float in plain digits", &plain, false, "Port (123456.5)> \n"},
        {"small float in exponent form", &tiny, false, "Port (1e-05)> \n"},
        {"float32 in its own width", &tenth, false, "Port (0.1)> \n"},
        {"any slot", &slot, false, "Port (7)> \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s("\n");
        terminal::PromptOptions options;
        options.Required = c.required;
        options.NoLoop = true;
        (void)s.ui.Prompt("Port", &options).Resolve(c.destination);
        EXPECT_EQ(s.out.str(), c.display);
    }
    EXPECT_EQ(port, 8080);

    Session hidden("\n");
    terminal::PromptOptions options;
    options.HideDefault = true;
    EXPECT_TRUE(hidden.ui.Prompt("Port", &options).Resolve(&port));
    EXPECT_EQ(hidden.out.str(), "Port> \n");
    EXPECT_EQ(port, 8080);
}

TEST(Prompt, ConversionsIntoTheDestination) {
    {
        Session s("-42\n");
        std::int32_t v = 0;
        ASSERT_TRUE(s.ui.Prompt("n", nullptr).Resolve(&v));
        EXPECT_EQ(v, -42);
    }
    {
        Session s("300\n");
        std::int8_t v = 0;  // stored into its width without a range check
        ASSERT_TRUE(s.ui.Prompt("n", nullptr).Resolve(&v));
        EXPECT_EQ(v, 44);
    }
    {
        Session s("+7\n");
        std::uint64_t v = 0;
        terminal::PromptOptions options;
        options.NoLoop = true;
        const Status status = s.ui.Prompt("n", &options).Resolve(&v);
        ASSERT_FALSE(status);
        EXPECT_EQ(status.error().message, terminal::ErrInputNotNumber);
    }
    {
        Session s("2.5\n");
        double v = 0;
        ASSERT_TRUE(s.ui.Prompt("n", nullptr).Resolve(&v));
        EXPECT_EQ(v, 2.5);
    }
    {
        Session s("abc\n");
        float v = 1;
        terminal::PromptOptions options;
        options.NoLoop = true;
        const Status status = s.ui.Prompt("n", &options).Resolve(&v);
        ASSERT_FALSE(status);
        EXPECT_EQ(status.error().message, terminal::ErrInputNotFloatNumber);
        EXPECT_EQ(v, 1);
    }
    {
        Session s("sure\n");
        bool v = false;
        terminal::PromptOptions options;
        options.NoLoop = true;
        const Status status = s.ui.Prompt("ok", &options).Resolve(&v);
        ASSERT_FALSE(status);
        EXPECT_EQ(status.error().message, terminal::ErrInputNotBool);
    }
    {
        Session s("12\nY\n");
        std::any number = 5;
        std::any yes = false;
        ASSERT_TRUE(s.ui.Prompt("n", nullptr).Resolve(&number));
        ASSERT_TRUE(s.ui.Prompt("b", nullptr).Resolve(&yes));
        EXPECT_EQ(std::any_cast<int>(number), 12);
        EXPECT_TRUE(std::any_cast<bool>(yes));
    }
}

TEST(Prompt, InvalidAnswersAreRetriedWithTheReason) {
    Session s("abc\n42\n");
    int v = 0;
    ASSERT_TRUE(s.ui.Prompt("Workers", nullptr).Resolve(&v));
    EXPECT_EQ(v, 42);
    EXPECT_EQ(s.out.str(), "Workers (0)> abc\nInvalid input: input is not a number\nWorkers (0)> 42\n");

    terminal::SetColorsEnabled(true);
    Session coloured("x\n1\n");
    terminal::SetColorsEnabled(true);
    ASSERT_TRUE(coloured.ui.Prompt("W", nullptr).Resolve(&v));
    EXPECT_EQ(coloured.out.str(),
              "W (42)\x1b[1;36m>\x1b[0m x\n\x1b[1;31mInvalid input: input is not a number\x1b[0m\n"
              "W (42)\x1b[1;36m>\x1b[0m 1\n");
    terminal::SetColorsEnabled(false);
}

TEST(Prompt, ValidateFuncRunsBeforeConversion) {
    Session s("bad\ngood\n");
    terminal::PromptOptions options;
    options.HideDefault = true;
    options.ValidateFunc = [](std::string_view answer) -> Status {
        if (answer == "bad") return fail("not that one");
        return {};
    };
    std::string v;
    ASSERT_TRUE(s.ui.Prompt("Name", &options).Resolve(&v));
    EXPECT_EQ(v, "good");
    EXPECT_EQ(s.out.str(), "Name> bad\nInvalid input: not that one\nName> good\n");
}

TEST(Prompt, RequiredEmptyAnswer) {
    Session again("\nvalue\n");
    terminal::PromptOptions options;
    options.Required = true;
    std::string v;
    ASSERT_TRUE(again.ui.Prompt("Name", &options).Resolve(&v));
    EXPECT_EQ(v, "value");
    EXPECT_EQ(again.out.str(), "Name> \nEnter a value.\nName> value\n");

    Session once("\nvalue\n");
    options.NoLoop = true;
    const Status status = once.ui.Prompt("Name", &options).Resolve(&v);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message, terminal::ErrInputEmpty);
    EXPECT_EQ(once.out.str(), "Name> \n");
}

TEST(Prompt, UnusableDestinations) {
    std::vector<int> list;
    std::any odd = std::vector<int>{};
    const int constant = 1;
    struct Case {
        const char* name;
        terminal::Destination destination;
        const char* error;
    };
    const Case cases[] = {
        {"value", std::string("x"), "Question (invalid destination: non-pointer string)"},
        {"number value", 5, "Question (invalid destination: non-pointer int32)"},
        {"null", nullptr, "Question (invalid destination: nil)"},
        {"null typed pointer", static_cast<int*>(nullptr), "Question (invalid destination: nil)"},
        {"unknown type", &list, "Question (invalid destination: unknown type *unknown)"},
        {"constant", &constant, "Question (invalid destination: unknown type *int32)"},
        {"any of an unknown type", &odd,
         "Question (invalid destination: pointer to an interface of an unknown type std::vector<int, "
         "std::allocator<int> >)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s("answer\n");
        const Status status = s.ui.Prompt("Question", nullptr).Resolve(c.destination);
        ASSERT_FALSE(status);
        EXPECT_EQ(status.error().message, c.error);
        EXPECT_EQ(s.out.str(), "");
    }
    Session choice("1\n");
    int number = 0;
    const Status status = choice.ui.ChoicesPrompt("Pick", {"a"}, nullptr).Resolve(&number);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message, "Pick (unsupported destination type: *int32)");
}

TEST(SelectOne, RangeLettersAndEmpty) {
    Session s("0\n4\nx\n2\n");
    EXPECT_EQ(s.ui.SelectOne({"dal10", "dal12", "wdc07"}, "Choose a data center"), 1);
    const std::string question = "Choose a data center\n1. dal10\n2. dal12\n3. wdc07\nEnter a number> ";
    EXPECT_EQ(s.out.str(), question + "0\nInvalid selection: input is out of range\n" + question +
                               "4\nInvalid selection: input is out of range\n" + question +
                               "x\nInvalid selection: input is not a number\n" + question + "2\n");

    Session empty("\n");
    EXPECT_EQ(empty.ui.SelectOne({"a", "b", "c"}, "Pick"), -1);
    Session ended("");
    EXPECT_EQ(ended.ui.SelectOne({"a", "b", "c"}, "Pick"), -1);
}

TEST(ChoicesPrompt, DefaultNumberAndRequired) {
    Session s("\n");
    std::string selected = "b";
    ASSERT_TRUE(s.ui.ChoicesPrompt("Pick", {"a", "b", "c"}, nullptr).Resolve(&selected));
    EXPECT_EQ(s.out.str(), "Pick\n1. a\n2. b\n3. c\nEnter a number (2)> \n");
    EXPECT_EQ(selected, "b");

    Session none("3\n");
    std::string unknown = "z";
    ASSERT_TRUE(none.ui.ChoicesPrompt("Pick", {"a", "b", "c"}, nullptr).Resolve(&unknown));
    EXPECT_EQ(none.out.str(), "Pick\n1. a\n2. b\n3. c\nEnter a number ()> 3\n");
    EXPECT_EQ(unknown, "c");

    Session required("\n1\n");
    terminal::PromptOptions options;
    options.Required = true;
    ASSERT_TRUE(required.ui.ChoicesPrompt("Pick", {"a", "b"}, &options).Resolve(&unknown));
    EXPECT_EQ(required.out.str(), "Pick\n1. a\n2. b\nEnter a number> \nEnter a number.\nPick\n1. a\n2. b\nEnter a number> 1\n");
    EXPECT_EQ(unknown, "a");

    Session once("\n");
    options.NoLoop = true;
    const Status status = once.ui.ChoicesPrompt("Pick", {"a"}, &options).Resolve(&unknown);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message, terminal::ErrInputEmpty);
}

}  // namespace
