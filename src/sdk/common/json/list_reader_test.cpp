/*
 * Checks that a list decoded from pieces gives the elements and the error text that json::Decode
 * gives for the whole text. Most tests go through expectSameAsWhole, which decodes a text both
 * ways and compares; readPieces drives the reader, feeding the pieces in order and calling Finish
 * after the last. Short texts are cut at every byte and long ones into pieces of several sizes, so
 * that elements end before, at and after the edge of a piece. Further tests cover the size limit,
 * the choice of fields to keep and the reuse of one record.
 */
#include "sdk/common/json/list_reader.h"

#include <cstring>

#include <gtest/gtest.h>

namespace {

struct Item {
    std::string Name;
    std::int64_t Count = 0;
    std::vector<std::string> Tags;
    bool operator==(const Item&) const = default;
};
// The pointer only picks the overload by its type and is never read. The function stands in Item's
// own namespace so that the json templates can find it by argument-dependent lookup.
constexpr auto JSONFields(const Item*) {
    return json::Fields(json::Field("name", &Item::Name), json::Field("count", &Item::Count),
                        json::Field("tags", &Item::Tags));
}

// What a reader made of the pieces: the elements handed over, whether only
// white space came, and the outcome.
template <class T>
struct Streamed {
    std::vector<T> elements;
    bool blank = false;
    Status outcome;
};

template <class T>
Streamed<T> readPieces(const std::vector<std::string_view>& pieces, json::FieldSet<T> keep = {}) {
    Streamed<T> got;
    // The element has to be copied here: the reader decodes the next one into the same record, so
    // a kept reference would change under the test.
    json::ListReader<T> reader([&got](const T& item) { got.elements.push_back(item); }, keep);
    // Each piece in storage of its own, as a network read delivers it: the
    // bytes before and after a piece are none of the reader's business.
    for (std::string_view piece : pieces) reader.Feed(std::string(piece));
    got.blank = reader.Blank();
    got.outcome = reader.Finish();
    return got;
}

// The pieces as the text would arrive in pieces of the given size.
std::vector<std::string_view> inPiecesOf(std::string_view text, std::size_t size) {
    std::vector<std::string_view> pieces;
    // The size must be above zero, or the loop would not advance. The last piece may be shorter:
    // 10 bytes in pieces of 4 give 4, 4 and 2. An empty text gives no pieces, so Feed is not
    // called for it.
    for (std::size_t at = 0; at < text.size(); at += size) pieces.push_back(text.substr(at, size));
    return pieces;
}

// Reading the pieces gives what json::Decode gives for the whole text: the
// same elements (also beside a type error), the same error text.
template <class T>
void expectSameAsWhole(const std::string& text, const std::vector<std::string_view>& pieces) {
    std::vector<T> whole;
    const Status wanted = json::Decode(text, whole, json::Trailing::Ignore);
    const Streamed<T> got = readPieces<T>(pieces);
    // For blank text only the failure itself is compared, not its wording.
    if (got.blank) {
        EXPECT_FALSE(wanted) << "only white space is no JSON";
        EXPECT_TRUE(got.elements.empty());
        return;
    }
    ASSERT_EQ(got.outcome.has_value(), wanted.has_value())
        << (wanted ? got.outcome.error().message : wanted.error().message);
    if (!wanted) {
        EXPECT_EQ(got.outcome.error().message, wanted.error().message);
        // Text that validates although decoding failed holds a type error, and then the elements
        // must match too. After a syntax error they are not compared, because the reader has
        // already handed over the elements that were complete before the break.
        if (json::Validate(text, json::Trailing::Ignore)) {
            EXPECT_EQ(got.elements, whole) << "a type error leaves the other elements decoded";
        }
        return;
    }
    EXPECT_EQ(got.elements, whole);
}

// Split in two at every byte, and in pieces of one byte.
template <class T>
void expectSameAtEveryBoundary(const std::string& text) {
    // The cut runs from 0 up to and including the size, so the first and last rounds feed an empty
    // piece before or after the whole text.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut) + " of " + text);
        expectSameAsWhole<T>(text, {std::string_view(text).substr(0, cut), std::string_view(text).substr(cut)});
    }
    SCOPED_TRACE("one byte at a time: " + text);
    expectSameAsWhole<T>(text, inPiecesOf(text, 1));
}

TEST(ListReader, SameOutcomeAsWholeTextAtEveryChunkBoundary) {
    // Brackets, commas and escaped quotes inside strings must not be taken for those of the list,
    // wherever the cut falls. The other texts cover stray and missing commas, lists cut off at
    // different points, and values that are no list at all.
    const char* texts[] = {
        "[]",
        " [ \n] ",
        R"([{"name":"a","count":1,"tags":["x","]"]},{"NAME":"b\"]},"},{}])",
        R"([ {"name" : "a" } , {"name":"\u00e9\n"} ] trailing text is ignored)",
        R"([{"name":"a","count":2}, {"count":5}])",
        R"([{"count":"three","name":"typed"},{"name":"after the type error"}])",
        R"([{"name":"x"},])",
        R"([{"name":"x"} {"name":"y"}])",
        R"([{"name":"x"},,{}])",
        R"([,{}])",
        R"([{"name":"x")",
        R"([{"name":"x"})",
        R"([{"name":"x"},)",
        "[",
        "[tru]",
        "[{}x]",
        R"([{"name":"a\qb"}])",
        "[{\"name\":\"tab\there\"}]",
        "null",
        " null ",
        R"({"name":"not a list"})",
        "\"text\"",
        "<html>not JSON</html>",
        "   ",
        "",
        "[1]",
        "[null, {}]",
    };
    for (const char* text : texts) expectSameAtEveryBoundary<Item>(text);

    // A number has no closing mark: when a piece ends after "[1", the element may still become 12,
    // so the reader has to hold it until something else follows. 9223372036854775808 is one more
    // than std::int64_t can hold.
    const char* numbers[] = {"[1,-2,3e2,0]", "[12 34]", "[01]", "[1.]", "[-]", "[1e5", "[7",
                             "[9223372036854775808]", "[1,2.5]"};
    for (const char* text : numbers) expectSameAtEveryBoundary<std::int64_t>(text);
}

TEST(ListReader, SyntaxErrorAfterManyGoodElements) {
    std::string good = "[";
    // The good elements come to about 183 KB, which makes 45 pieces of 4096 bytes, two of 100 KB,
    // or a single one.
    for (int i = 0; i < 5000; ++i) good += R"({"name":"cluster-)" + std::to_string(i) + R"(","count":)" + std::to_string(i) + "},";
    // The second tail closes the list before its control byte, so that byte is trailing text and
    // is ignored. The others break inside an element, between two elements, or by ending too
    // early.
    const std::string tails[] = {R"({"name":"x" "count":1}])", R"({"name":"x"}])" "\x01", R"({"name":"x"} {}])",
                                 R"({"name":"unterminated)", "{\"name\":\"ctl\x02\"}]"};
    for (const std::string& tail : tails) {
        const std::string text = good + tail;
        for (std::size_t size : {std::size_t{4096}, std::size_t{100 * 1024}, text.size()}) {
            SCOPED_TRACE(tail + " in pieces of " + std::to_string(size));
            expectSameAsWhole<Item>(text, inPiecesOf(text, size));
        }
    }
}

TEST(ListReader, HugeSingleString) {
    // 8 MB is half the limit for one element, so it must be read. In pieces of 1000 bytes it
    // arrives in about 8,400 parts; the reader looks again only when the held text has about
    // doubled, which keeps this to a dozen or so readings.
    const std::string huge(8 << 20, 'x');
    const std::string text = R"([{"name":"big","tags":[")" + huge + R"("]},{"name":"after"}])";
    for (std::size_t size : {std::size_t{1000}, std::size_t{100 * 1024}}) {
        const Streamed<Item> got = readPieces<Item>(inPiecesOf(text, size));
        ASSERT_TRUE(got.outcome) << got.outcome.error().message;
        ASSERT_EQ(got.elements.size(), 2u);
        EXPECT_EQ(got.elements[0].Tags, std::vector<std::string>{huge});
        EXPECT_EQ(got.elements[1].Name, "after");
    }
    // Cut off inside the string, or broken at its very end.
    const std::string cut = text.substr(0, text.size() / 2);
    // Finish reads the held half once more, finds it still unfinished and reports the end of
    // input.
    EXPECT_EQ(readPieces<Item>(inPiecesOf(cut, 100 * 1024)).outcome.error().message, "unexpected end of JSON input");
    // In pieces of 100 KB the reader looks at the held text at about 6.5 MB and would look next at
    // about 13 MB. The text ends before that, so it is Finish that has to find the bad byte.
    const std::string broken = R"([{"name":")" + huge + "\x01\"}]";
    expectSameAsWhole<Item>(broken, inPiecesOf(broken, 100 * 1024));
}

// An answer that never ends: past the limit the reader holds nothing more
// and names the limit, whatever the value that goes on.
TEST(ListReader, WhatGoesOnPastTheLimitIsRefused) {
    struct Case {
        const char* name;
        std::string start;
        std::string repeated;
        std::string message;
    };
    const std::string elementTooLarge = "answer too large: a list element exceeds the limit of 16 MB";
    const Case cases[] = {
        {"a string without end", R"([{"name":"first"},{"name":")", std::string(512 * 1024, 'A'), elementTooLarge},
        {"a list without end inside an element", R"([{"other":[)", "1234567,", elementTooLarge},
        {"a value that is no list", R"({"name":")", std::string(512 * 1024, 'A'),
         "answer too large: a single value exceeds the limit of 16 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t handedOver = 0;
        json::ListReader<Item> reader([&handedOver](const Item&) { ++handedOver; });
        reader.Feed(c.start);
        // Pieces of about 512 KB, as the network hands them over.
        std::string piece;
        while (piece.size() < 512 * 1024) piece += c.repeated;
        // This feeds 80 pieces, 40 MB in all. The 32nd takes the held text past 16 MB and causes
        // the refusal; the remaining 48 must be dropped without being stored.
        for (std::size_t fed = 0; fed < (std::size_t{40} << 20); fed += piece.size()) reader.Feed(piece);
        EXPECT_EQ(reader.Kept(), "") << "nothing is held past the limit";
        const Status outcome = reader.Finish();
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error().message, c.message);
        // Only the first case has a complete element ahead of the endless one, so at most one is
        // handed over.
        EXPECT_LE(handedOver, 1u);
    }
}

// The limit counts an element's own text: one of exactly 16 MB is read,
// one byte more is refused, however the text arrives.
TEST(ListReader, AnElementUpToTheLimitIsRead) {
    const std::string start = R"({"name":")", end = R"("})";
    constexpr std::size_t limit = std::size_t{16} << 20;
    for (const std::size_t size : {limit, limit + 1}) {
        // The key, quotes and braces count towards the limit: start has 9 bytes and end has 2, so
        // an element of 16,777,216 bytes gets a name of 16,777,205. The blank before it and the
        // comma after it do not count.
        const std::string name(size - start.size() - end.size(), 'n');
        const std::string text = R"([{"name":"a"}, )" + start + name + end + R"(, {"name":"z"}])";
        // With the whole text as one piece the element is complete at once and never held back, so
        // the limit must also apply there and not only to held text.
        for (const std::size_t piece : {std::size_t{512 * 1024}, std::size_t{5 << 20}, text.size()}) {
            SCOPED_TRACE(std::to_string(size) + " bytes in pieces of " + std::to_string(piece));
            const Streamed<Item> got = readPieces<Item>(inPiecesOf(text, piece));
            if (size == limit) {
                ASSERT_TRUE(got.outcome) << got.outcome.error().message;
                ASSERT_EQ(got.elements.size(), 3u);
                EXPECT_EQ(got.elements[1].Name.size(), name.size());
            } else {
                ASSERT_FALSE(got.outcome);
                EXPECT_EQ(got.outcome.error().message, "answer too large: a list element exceeds the limit of 16 MB");
            }
        }
    }
}

TEST(ListReader, DeepNestingAsInWholeText) {
    // The reader consumes the outer bracket itself, yet nesting must be judged as in the whole
    // text, where 999 inner levels make 1000.
    for (int levels : {998, 999, 1000, 5000}) {
        SCOPED_TRACE(levels);
        const std::string text = "[" + std::string(static_cast<std::size_t>(levels), '[') +
                                 std::string(static_cast<std::size_t>(levels), ']') + "]";
        expectSameAsWhole<json::Value>(text, inPiecesOf(text, 100));
        // Without the closing brackets the element never completes, so its depth has to be judged
        // on unfinished text.
        const std::string unclosed = "[" + std::string(static_cast<std::size_t>(levels), '[');
        expectSameAsWhole<json::Value>(unclosed, inPiecesOf(unclosed, 100));
    }
}

TEST(ListReader, FieldsOutsideKeepAreCheckedButNotKept) {
    const char* texts[] = {
        R"([{"name":"a","count":1,"tags":["x"]},{"count":2,"name":"\u00e9\n","tags":null}])",
        R"([{"tags":["x"],"count":4,"name":"out of order"}])",
        R"([{"name":5,"count":1},{"count":2}])",
        R"([{"count":1,"tags":"no list"}])",
        R"([{"name":"a\qb","count":1}])",
        "[{\"name\":\"ctl\x01\",\"count\":1}]",
        R"([{"name":"cut off)",
    };
    for (const char* text : texts) {
        std::vector<Item> whole;
        // Decoded without a choice of fields, this is the yardstick: a wrong type in name or tags
        // must still be reported when only count is kept.
        const Status wanted = json::Decode(text, whole, json::Trailing::Ignore);
        for (std::size_t size : {std::size_t{1}, std::strlen(text)}) {
            SCOPED_TRACE(std::string(text) + " in pieces of " + std::to_string(size));
            const Streamed<Item> got = readPieces<Item>(inPiecesOf(text, size), json::Only(&Item::Count));
            ASSERT_EQ(got.outcome.has_value(), wanted.has_value());
            if (!wanted) {
                EXPECT_EQ(got.outcome.error().message, wanted.error().message);
            }
            // Texts with a syntax error end here, since the elements handed over before the break
            // have no counterpart to compare with.
            if (!json::Validate(text, json::Trailing::Ignore)) continue;
            ASSERT_EQ(got.elements.size(), whole.size());
            for (std::size_t i = 0; i < whole.size(); ++i) {
                // Name and Tags must be empty even where the text gives them; only Count carries
                // over.
                EXPECT_EQ(got.elements[i], (Item{"", whole[i].Count, {}}));
            }
        }
    }
}

TEST(ListReader, EachElementStartsFromAnEmptyRecord) {
    // Keys absent from an element leave its fields empty, even though one
    // record is reused from element to element.
    const std::string text = R"([{"name":"a long name that needs storage","count":3,"tags":["t"]},{}])";
    const Streamed<Item> got = readPieces<Item>({text});
    ASSERT_TRUE(got.outcome);
    // If the record were not reset before each read, the second element would still show the name,
    // count 3 and tag of the first.
    EXPECT_EQ(got.elements, (std::vector<Item>{{"a long name that needs storage", 3, {"t"}}, {}}));
}

}  // namespace
