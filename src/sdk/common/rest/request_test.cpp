/*
 * Checks Request::Build by comparing the finished HttpRequest, or the error text, with exact
 * expected values. build unwraps a result that should succeed, text wraps a string as an upload
 * stream, and parts splits a multipart body so that the random boundary stays out of the
 * comparisons. Where a failure is expected, the tests call Build directly. The file stream test
 * works on a real file in the test temp directory and removes it at the end.
 */
#include "sdk/common/rest/request.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Sample value for the JSON branch of Body. JSONFields pairs each member with its JSON name, and
// the expected texts below list the fields in that same order. Ratio can hold NaN, which the
// failure table uses.
struct Payload {
    std::string Name;
    int Count = 0;
    double Ratio = 0;
};
constexpr auto JSONFields(const Payload*) {
    return json::Fields(json::Field("name", &Payload::Name), json::Field("count", &Payload::Count),
                        json::Field("ratio", &Payload::Ratio));
}

rest::HttpRequest build(const rest::Request& r) {
    auto built = r.Build();
    // The message operand is evaluated only when the expectation fails, so error() is not touched
    // on a success.
    EXPECT_TRUE(built) << built.error().message;
    // On failure an empty request is returned in place of reading a missing value, so the calling
    // test can run on.
    return built ? *built : rest::HttpRequest{};
}

std::shared_ptr<std::istream> text(std::string s) { return std::make_shared<std::istringstream>(std::move(s)); }

TEST(RequestBuild, UrlAndQuery) {
    struct Case {
        const char* name;
        const char* rawUrl;
        // A list of pairs keeps the call order, which a map would lose; the rows on value order
        // depend on it.
        std::vector<std::pair<std::string, std::string>> query;
        const char* want;
    };
    // Second row traced: "b=2&a=1" parses to a with 1 and b with 2, the added 0 goes behind the 1,
    // and sorting the names gives "a=1&a=0&b=2". In the fourth row é is two bytes in UTF-8 and so
    // takes two escapes, "%C3%A9".
    const Case cases[] = {
        {"no query params keeps the URL as is", "http://h/p?b=2&a=1", {}, "http://h/p?b=2&a=1"},
        {"existing values first, names sorted", "http://h/p?b=2&a=1", {{"a", "0"}}, "http://h/p?a=1&a=0&b=2"},
        {"values keep insertion order", "http://h/p", {{"z", "2"}, {"z", "1"}, {"m", "x"}}, "http://h/p?m=x&z=2&z=1"},
        {"space is plus, others escaped", "http://h/p", {{"q", "a b&c=d/é"}}, "http://h/p?q=a+b%26c%3Dd%2F%C3%A9"},
        {"existing escapes are decoded then re-encoded", "http://h/p?x=a%20b+c", {{"y", "1"}}, "http://h/p?x=a+b+c&y=1"},
        {"fragment kept", "http://h/p?a=1#frag", {{"b", "2"}}, "http://h/p?a=1&b=2#frag"},
        {"empty rawUrl stays empty", "", {{"a", "1"}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rest::Request r = rest::NewRequest("GET", c.rawUrl);
        for (const auto& [k, v] : c.query) r.Query(k, v);
        // An empty URL still builds successfully; the added parameter is dropped with it.
        if (std::string(c.rawUrl).empty()) {
            auto built = r.Build();
            ASSERT_TRUE(built);
            EXPECT_EQ(built->URL, "");
            continue;
        }
        EXPECT_EQ(build(r).URL, c.want);
    }
}

TEST(RequestBuild, Failures) {
    struct Case {
        const char* name;
        rest::Request request;
        const char* want;
    };
    // The payload with this number is stored by Body without complaint; it is encoded, and
    // rejected, only when Build runs.
    const double nan = std::nan("");
    // The first two rows reach the URL check by different paths: with a parameter it runs before
    // the merge, without one it is the last step of Build.
    Case cases[] = {
        {"control character in URL while merging", rest::NewRequest("GET", "http://h/p\x01").Query("a", "1"),
         "parse \"http://h/p\x01\": net/url: invalid control character in URL"},
        {"control character in URL", rest::NewRequest("GET", "http://h/\np"),
         "parse \"http://h/\np\": net/url: invalid control character in URL"},
        {"invalid method", rest::NewRequest("GE T", "http://h/"), "net/http: invalid method \"GE T\""},
        {"body that JSON cannot hold", rest::NewRequest("POST", "http://h/").Body(Payload{"n", 1, nan}),
         "Invalid JSON request: json: unsupported value: NaN or infinite number"},
        {"file without content", rest::NewRequest("POST", "http://h/").File("f", rest::File{"a.txt", nullptr, ""}),
         "file \"a.txt\" of form field \"f\" has no content"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto built = c.request.Build();
        // error() needs a failed result, so an unexpected success has to end the test before the
        // next line.
        ASSERT_FALSE(built);
        EXPECT_EQ(built.error().message, c.want);
    }
}

TEST(RequestBuild, CustomBodies) {
    EXPECT_EQ(build(rest::NewRequest("GET", "http://h/")).Body, "");
    EXPECT_EQ(build(rest::NewRequest("POST", "http://h/").Body(std::string("raw text"))).Body, "raw text");
    // The literal arrives as const char*, which converts to std::string_view, so it is sent as
    // plain text without JSON quotes.
    EXPECT_EQ(build(rest::NewRequest("POST", "http://h/").Body("literal")).Body, "literal");
    // The expected string is given its length of 3, because otherwise it would end at the leading
    // zero byte.
    EXPECT_EQ(build(rest::NewRequest("POST", "http://h/").Body(std::vector<unsigned char>{0, 'a', 0xFF})).Body,
              std::string("\0a\xFF", 3));
    EXPECT_EQ(build(rest::NewRequest("POST", "http://h/").Body(Payload{"x<y", 2, 0.5})).Body,
              R"({"name":"x\u003cy","count":2,"ratio":0.5})");
    EXPECT_EQ(build(rest::NewRequest("POST", "http://h/").Body(std::vector<Payload>{{"a", 1, 0}})).Body,
              R"([{"name":"a","count":1,"ratio":0}])");
    EXPECT_EQ(build(rest::NewRequest("POST", "http://h/").Body(json::Value(json::Value::Object{{"k", 1}}))).Body,
              R"({"k":1})");
    EXPECT_EQ(build(rest::NewRequest("POST", "http://h/").Body(std::optional<Payload>())).Body, "");
    // Each Body call starts by clearing the previous one, so nullptr takes the payload back.
    EXPECT_EQ(build(rest::NewRequest("POST", "http://h/").Body(Payload{"a", 1, 0}).Body(nullptr)).Body, "");

    auto stream = text("streamed");
    const auto streamed = build(rest::NewRequest("PUT", "http://h/").Body(stream));
    // Build passes on the same stream pointer and does not read it into Body, which is why Body
    // stays empty.
    EXPECT_EQ(streamed.BodyStream, stream);
    EXPECT_EQ(streamed.Body, "");
}

// Form fields displace the custom body, and their Content-Type replaces the one set by the caller;
// the size check shows that it was not added as a second value. The two values of a keep their
// call order, 2 before 1, while the names are sorted.
TEST(RequestBuild, FormWinsOverBodyAndReplacesContentType) {
    const auto built = build(rest::NewRequest("POST", "http://h/token")
                                 .Set("content-type", "application/json")
                                 .Field("grant_type", "refresh_token")
                                 .Field("b", "x y")
                                 .Field("a", "2")
                                 .Field("a", "1")
                                 .Body(Payload{"ignored", 1, 0}));
    EXPECT_EQ(built.Body, "a=2&a=1&b=x+y&grant_type=refresh_token");
    EXPECT_EQ(built.Header.Get("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(built.Header.Values("Content-Type")->size(), 1u);
}

// Splits a multipart body into its parts (head and content).
std::vector<std::pair<std::string, std::string>> parts(const std::string& body, const std::string& boundary) {
    std::vector<std::pair<std::string, std::string>> out;
    const std::string delimiter = "--" + boundary;
    std::size_t pos = body.find(delimiter);
    while (pos != std::string::npos) {
        pos += delimiter.size();
        // The closing delimiter is followed by "--" and ends the walk; an opening one is followed
        // by a line break.
        if (body.compare(pos, 2, "--") == 0) break;
        pos += 2;  // CRLF
        const std::size_t headEnd = body.find("\r\n\r\n", pos);
        // The line break is part of the search text, so it is not counted as content. For the
        // content "hello" next is headEnd + 9, and taking off the 4 bytes of the blank line leaves
        // a length of 5.
        const std::size_t next = body.find("\r\n" + delimiter, headEnd);
        out.emplace_back(body.substr(pos, headEnd - pos), body.substr(headEnd + 4, next - headEnd - 4));
        // Skipping the line break puts pos on the delimiter itself, where the loop expects it.
        pos = next == std::string::npos ? next : next + 2;
    }
    return out;
}

// The field is added before the files but comes out as the last part, since files are written
// first. The custom body is dropped, as it is with a plain form.
TEST(RequestBuild, MultipartHoldsFilesThenFields) {
    const auto built = build(rest::NewRequest("POST", "http://h/upload")
                                 .Field("comment", "hello")
                                 .File("doc", rest::File{"a\"b", text("file one"), ""})
                                 .File("doc", rest::File{"c\\d.txt", text("file two"), "text/plain"})
                                 .Body(Payload{"ignored", 1, 0}));
    const std::string contentType = built.Header.Get("Content-Type");
    const std::string prefix = "multipart/form-data; boundary=";
    ASSERT_TRUE(contentType.starts_with(prefix)) << contentType;
    const std::string boundary = contentType.substr(prefix.size());
    // The generator yields 60 characters; the lower bound leaves room for another length.
    EXPECT_GE(boundary.size(), 30u);

    const auto got = parts(built.Body, boundary);
    ASSERT_EQ(got.size(), 3u) << built.Body;
    // The quote in the file name a"b gets a backslash in the header, and the empty type falls back
    // to the default. In the second file the backslash itself is doubled.
    EXPECT_EQ(got[0].first,
              "Content-Disposition: form-data; name=\"doc\"; filename=\"a\\\"b\"\r\n"
              "Content-Type: application/octet-stream");
    EXPECT_EQ(got[0].second, "file one");
    EXPECT_EQ(got[1].first,
              "Content-Disposition: form-data; name=\"doc\"; filename=\"c\\\\d.txt\"\r\nContent-Type: text/plain");
    EXPECT_EQ(got[1].second, "file two");
    EXPECT_EQ(got[2].first, "Content-Disposition: form-data; name=\"comment\"");
    EXPECT_EQ(got[2].second, "hello");
    EXPECT_TRUE(built.Body.ends_with("\r\n--" + boundary + "--\r\n"));
    EXPECT_EQ(built.Body.find("comment=hello"), std::string::npos);

    // A fresh boundary every time.
    const auto again = build(rest::NewRequest("POST", "http://h/").File("f", rest::File{"x", text(""), ""}));
    // The text before the boundary is fixed, so different header values mean different boundaries.
    EXPECT_NE(again.Header.Get("Content-Type"), contentType);
}

TEST(RequestBuild, FileStreamsAreClosedOnSuccessAndFailure) {
    const auto dir = std::filesystem::path(::testing::TempDir()) / "rest_request_files";
    std::filesystem::create_directories(dir);
    const auto path = dir / "upload.bin";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is opened for reading.
    std::ofstream(path) << "payload";

    // The test keeps its own shared pointer, so it can ask the very stream that Build worked on
    // whether it is still open.
    auto file = std::make_shared<std::ifstream>(path);
    ASSERT_TRUE(file->is_open());
    const auto built = build(rest::NewRequest("POST", "http://h/").File("f", rest::File{"upload.bin", file, ""}));
    EXPECT_NE(built.Body.find("payload"), std::string::npos);
    EXPECT_FALSE(file->is_open());

    // The second file has no content: building fails, the first is still closed.
    auto other = std::make_shared<std::ifstream>(path);
    // Files are kept in a map sorted by field name, so a is read before b makes the build fail.
    auto failed = rest::NewRequest("POST", "http://h/")
                      .File("a", rest::File{"upload.bin", other, ""})
                      .File("b", rest::File{"none", nullptr, ""})
                      .Build();
    EXPECT_FALSE(failed);
    EXPECT_FALSE(other->is_open());
    // Both input streams should be closed by now, which matters on platforms that refuse to delete
    // an open file.
    std::filesystem::remove_all(dir);
}

// Names that differ only in case land on one header: the second Set replaces "one" by "two", while
// Add keeps both "a" and "b", which leaves two headers in all. The later Method call overrides the
// method given to NewRequest.
TEST(RequestBuild, HeadersAreCanonicalAndCopied) {
    const auto built = build(rest::NewRequest("DELETE", "http://h/")
                                 .Set("x-auth-refresh-token", "one")
                                 .Set("X-Auth-Refresh-Token", "two")
                                 .Add("x-multi", "a")
                                 .Add("X-MULTI", "b")
                                 .Method("PATCH"));
    EXPECT_EQ(built.Method, "PATCH");
    ASSERT_EQ(built.Header.size(), 2u);
    EXPECT_EQ(*built.Header.Values("X-Auth-Refresh-Token"), std::vector<std::string>{"two"});
    EXPECT_EQ(*built.Header.Values("X-Multi"), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
