/*
 * Drives rest::Client end to end against local servers and checks what goes over the wire and what
 * comes back. TestServer answers by method and path and records the requests it got; RawServer
 * sends given bytes as they are, for answers that break HTTP, stop early or run on. The tests tell
 * three parts of a result apart: response is set once an answer's head has arrived, error says why
 * Do failed, and errorResponse holds a non-2xx answer that was not decoded into an error value.
 * Tests with a table of cases start a new server for each case.
 */
#include "sdk/common/rest/client.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>

#include "support/raw_server.h"
#include "support/test_server.h"

namespace {

using testsupport::RawServer;
using testsupport::Reply;
using testsupport::TestServer;

// The tests fill this by position, as in Cluster{"c1", "n", 3}, so the order of the members
// matters: moving one changes which value lands where.
struct Cluster {
    std::string ID;
    std::string Name;
    int Workers = 0;
};
// The pointer is never read; its type alone selects the overload. The order of the fields is the
// order of the keys in an encoded body, which SendsBodiesOfEveryKind compares as text: id, name,
// workerCount.
constexpr auto JSONFields(const Cluster*) {
    return json::Fields(json::Field("id", &Cluster::ID), json::Field("name", &Cluster::Name),
                        json::Field("workerCount", &Cluster::Workers));
}

// Serves as the error value that Do may fill from a non-2xx answer. Its strings start out empty,
// so a test can tell from them whether anything was decoded.
struct ServiceError {
    std::string IncidentID, Code, Description;
};
constexpr auto JSONFields(const ServiceError*) {
    return json::Fields(json::Field("incidentID", &ServiceError::IncidentID), json::Field("code", &ServiceError::Code),
                        json::Field("description", &ServiceError::Description));
}

// Shares its name with the json namespace. Both can be used here because the lookup of a name
// before "::" ignores functions, so json::Field still finds the namespace while json(200, ...)
// finds this helper.
Reply json(int status, std::string body) { return Reply{status, std::move(body), "application/json", {}, {}}; }

TEST(ClientDo, SendsDefaultAndOwnHeaders) {
    TestServer server;
    server.Route("GET", "/v1/clusters", json(200, "[]"));
    rest::Client client;
    client.DefaultHeader.Set("X-Default", "d");
    client.DefaultHeader.Set("X-Mine", "default loses");

    // The stale element shows that decoding "[]" replaces what the vector held instead of adding
    // to it.
    std::vector<Cluster> clusters{{"stale", "", 0}};
    // The keys of the query are sorted, while the values of one key keep their order: a=1 from the
    // URL stays ahead of the added a=0, and b=2 comes last. Set replaces an earlier value whatever
    // the case of the name, so of r1 and r2 only r2 goes out.
    const auto result = client.Do(rest::NewRequest("GET", server.URL() + "/v1/clusters?b=2&a=1")
                                      .Query("a", "0")
                                      .Set("x-mine", "mine")
                                      .Set("x-auth-refresh-token", "r1")
                                      .Set("X-Auth-Refresh-Token", "r2"),
                                  clusters);
    // The streamed text is evaluated only when the check fails, which is when there is an error to
    // dereference.
    ASSERT_TRUE(result.Ok()) << result.error->message;
    EXPECT_TRUE(clusters.empty());
    const auto got = server.LastRequest();
    EXPECT_EQ(got.Query, "a=1&a=0&b=2");
    EXPECT_EQ(got.Header("Accept"), "application/json");
    EXPECT_EQ(got.Header("Content-Type"), "application/json");  // even for a GET without body
    EXPECT_EQ(got.Header("X-Default"), "d");
    // HeaderValues lists every value received under the name, so a single entry proves that the
    // default was replaced and not sent next to the request's own value.
    EXPECT_EQ(got.HeaderValues("X-Mine"), std::vector<std::string>{"mine"});
    EXPECT_EQ(got.HeaderValues("X-Auth-Refresh-Token"), std::vector<std::string>{"r2"});
    // Neither the request nor the client's defaults set these two, so the transport must not add
    // them by itself.
    EXPECT_FALSE(got.HasHeader("Expect"));
    EXPECT_FALSE(got.HasHeader("User-Agent"));
}

TEST(ClientDo, CallerContentTypeAndAcceptWin) {
    TestServer server;
    server.Route("POST", "/x", json(200, "{}"));
    rest::Client client;
    const auto result =
        client.Do(rest::NewRequest("POST", server.URL() + "/x").Set("Accept", "text/plain").Set("Content-Type", "text/csv").Body("a,b"));
    ASSERT_TRUE(result.Ok());
    const auto got = server.LastRequest();
    // Comparing the whole list of values shows that the JSON defaults for both headers are left
    // out, not sent as a second line beside the caller's.
    EXPECT_EQ(got.HeaderValues("Accept"), std::vector<std::string>{"text/plain"});
    EXPECT_EQ(got.HeaderValues("Content-Type"), std::vector<std::string>{"text/csv"});
    EXPECT_EQ(got.Body, "a,b");
}

TEST(ClientDo, SendsBodiesOfEveryKind) {
    TestServer server;
    server.Route("POST", "/form", json(200, "{}"));
    server.Route("PUT", "/json", json(200, "{}"));
    server.Route("POST", "/stream", json(200, "{}"));
    server.Route("DELETE", "/empty", Reply{204, "", "", {}, {}});
    rest::Client client;

    // Form fields take precedence over Body: the text "ignored" does not arrive, the space in the
    // value is sent as "+", and the content type changes from the JSON default to the form type.
    ASSERT_TRUE(client.Do(rest::NewRequest("POST", server.URL() + "/form").Field("grant_type", "x y").Body("ignored")).Ok());
    auto got = server.LastRequest();
    EXPECT_EQ(got.Body, "grant_type=x+y");
    EXPECT_EQ(got.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(got.FormField("grant_type"), "x y");

    // A record passed as the body is encoded through its JSONFields, with the number written
    // without quotes.
    ASSERT_TRUE(client.Do(rest::NewRequest("PUT", server.URL() + "/json").Body(Cluster{"c1", "n", 3})).Ok());
    EXPECT_EQ(server.LastRequest().Body, R"({"id":"c1","name":"n","workerCount":3})");

    // A stream has no length that could be announced beforehand, so it has to go out in chunks.
    // The size makes sure that the pieces are put together again in order and in full.
    const std::string big(300000, 'z');
    ASSERT_TRUE(client.Do(rest::NewRequest("POST", server.URL() + "/stream")
                              .Body(std::shared_ptr<std::istream>(std::make_shared<std::istringstream>(big))))
                    .Ok());
    got = server.LastRequest();
    EXPECT_EQ(got.Body, big);
    EXPECT_EQ(got.Header("Transfer-Encoding"), "chunked");

    ASSERT_TRUE(client.Do(rest::NewRequest("DELETE", server.URL() + "/empty")).Ok());
    EXPECT_EQ(server.LastRequest().Method, "DELETE");
}

// Covers 2xx answers by body and by whether the caller wants a value. Without a target the body is
// not judged at all, so an empty or ill-fitting one is fine; with a target an empty body is an
// error of its own kind, and only the first JSON value counts.
TEST(ClientDo, SuccessBodies) {
    struct Case {
        const char* name;
        Reply reply;
        bool withTarget;
        const char* wantError;  // nullptr: success
        // Compared only when the case succeeds and has a target; in the other rows it is not
        // looked at.
        const char* wantName;
    };
    const Case cases[] = {
        {"record decoded, keys matched without case", json(200, R"({"ID":"c1","NAME":"one","extra":1})"), true, nullptr, "one"},
        {"bytes after the first value ignored", json(200, R"({"name":"first"} {"name":"second"} garbage)"), true, nullptr, "first"},
        {"204 empty with a value", Reply{204, "", "", {}, {}}, true, "empty response body", ""},
        {"204 empty without a value", Reply{204, "", "", {}, {}}, false, nullptr, ""},
        {"only white space", json(200, " \n\t "), true, "empty response body", ""},
        {"not JSON", Reply{200, "<html>hi</html>", "text/html", {}, {}}, true, "*", ""},
        {"wrong shape", json(200, R"({"name":5})"), true, "json: cannot unmarshal number 5 into field \"name\" of type string", ""},
        {"wrong shape without a value is fine", json(201, R"({"name":5})"), false, nullptr, ""},
        {"null empties the value", json(200, "null"), true, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestServer server;
        server.Route("GET", "/c", c.reply);
        // The name starts as "before" so that the null case can show the record being reset: had
        // null left it alone, the old name would still be there.
        Cluster cluster{"", "before", 0};
        // A default-made Target stands for "no value wanted". Both branches have to be a Target
        // because the conditional operator needs one common type.
        const auto result = rest::Client{}.Do(rest::NewRequest("GET", server.URL() + "/c"),
                                              c.withTarget ? rest::Target(cluster) : rest::Target());
        // Each case here gets a complete answer, so the response must be present even when
        // decoding its body fails.
        ASSERT_TRUE(result.response);
        EXPECT_EQ(result.response->StatusCode, c.reply.Status);
        if (!c.wantError) {
            EXPECT_TRUE(result.Ok()) << result.error->message;
            if (c.withTarget) {
                EXPECT_EQ(cluster.Name, c.wantName);
            }
            continue;
        }
        ASSERT_FALSE(result.Ok());
        // errorResponse is kept for non-2xx answers; a 2xx answer that cannot be decoded reports
        // through error alone.
        EXPECT_FALSE(result.errorResponse);
        // A "*" in the table accepts any message, used where the exact wording is not part of the
        // test.
        if (std::string(c.wantError) != "*") {
            EXPECT_EQ(result.error->message, c.wantError);
        }
        if (std::string(c.wantError) == "empty response body") {
            EXPECT_EQ(result.error->kind, ErrorKind::EmptyBody);
        }
    }
}

// A list handed over element by element while it arrives ends as decoding
// the whole body would.
TEST(ClientDo, ListElementBodies) {
    struct Case {
        const char* name;
        Reply reply;
        const char* wantError;  // nullptr: success
        // The names in the order in which the elements must be handed over; read only for cases
        // that succeed.
        std::vector<std::string> wantNames;
    };
    // Holds an open bracket and 30000 records, about 1.5 MB, but no closing bracket. Each long
    // case adds its own ending: "]" for a good list, a broken element, or nothing at all, so the
    // failure shows up only after many elements were read.
    std::string many = "[";
    std::vector<std::string> manyNames;
    for (int i = 0; i < 30000; ++i) {
        manyNames.push_back("cluster-" + std::to_string(i));
        many += (i ? "," : "") + std::string(R"({"id":"x","name":")") + manyNames.back() + R"(","workerCount":1})";
    }
    const Case cases[] = {
        {"a long list", json(200, many + "]"), nullptr, manyNames},
        {"trailing bytes ignored", json(200, R"([{"name":"a"}] garbage)"), nullptr, {"a"}},
        {"null is an empty list", json(200, "null"), nullptr, {}},
        {"only white space", json(200, "  "), "empty response body", {}},
        {"a long list broken at its end", json(200, many + R"(,{"name":]})"),
         "invalid character ']' looking for beginning of value", {}},
        {"a long list without its end", json(200, many), "unexpected end of JSON input", {}},
        {"not a list", Reply{200, "<html>hi</html>", "text/html", {}, {}},
         "invalid character '<' looking for beginning of value", {}},
        {"not a list but JSON", json(200, R"({"name":"a"})"), "json: cannot unmarshal object into value of type array",
         {}},
        {"wrong type inside", json(200, R"([{"name":"a"},{"name":5}])"),
         "json: cannot unmarshal number 5 into field \"name\" of type string", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestServer server;
        server.Route("GET", "/list", c.reply);
        std::vector<std::string> names;
        // Refers to names of this round of the loop, so it must not outlive the round; Do has
        // finished with it when it returns.
        const rest::ListElements<Cluster> each{[&names](const Cluster& cluster) { names.push_back(cluster.Name); }};
        const auto result = rest::Client{}.Do(rest::NewRequest("GET", server.URL() + "/list"), each);
        ASSERT_TRUE(result.response);
        if (!c.wantError) {
            EXPECT_TRUE(result.Ok()) << result.error->message;
            EXPECT_EQ(names, c.wantNames);
            EXPECT_EQ(result.response->Body, "") << "the list is not held";
            continue;
        }
        ASSERT_FALSE(result.Ok());
        // The names collected so far are deliberately not compared: elements ahead of the broken
        // one may already have been handed over by the time the error is found.
        EXPECT_EQ(result.error->message, c.wantError);
        EXPECT_FALSE(result.errorResponse);
    }
}

// The announced length is twice what is sent, so the connection ends with half of the body
// missing. The JSON is incomplete as well, but the cause has to win: the error must carry the
// transport's message from BodyError and not a complaint about the end of the JSON.
TEST(ClientDo, ListCutOffInTheMiddleFailsAsTheTransport) {
    std::string body = "[";
    for (int i = 0; i < 5000; ++i) body += R"({"name":"cluster-)" + std::to_string(i) + R"("},)";
    RawServer server("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size() * 2) + "\r\n\r\n" + body);
    std::size_t handedOver = 0;
    const auto result = rest::Client{}.Do(rest::NewRequest("GET", server.URL() + "/list"),
                                          rest::ListElements<Cluster>{[&](const Cluster&) { ++handedOver; }});
    ASSERT_TRUE(result.response);
    ASSERT_FALSE(result.Ok());
    ASSERT_TRUE(result.response->BodyError);
    EXPECT_EQ(result.error->message, result.response->BodyError->message);
    // How many elements get through before the cut depends on how the bytes arrive, so only the
    // upper bound is fixed.
    EXPECT_LE(handedOver, 5000u);
}

// An error page of a little over 3 MB is kept only up to its first 1 MB (1 << 20 bytes), cut
// without a failure of its own. Since the status is 502, the list handler must see no element, and
// the HTML leaves the error value as it was.
TEST(ClientDo, LargeErrorBodiesAreReadOnlyInPart) {
    const std::string html = "<html>" + std::string(3 << 20, 'x') + "</html>";
    TestServer server;
    server.Route("GET", "/list", Reply{502, html, "text/html", {}, {}});
    ServiceError errorValue;
    bool handedOver = false;
    const auto result = rest::Client{}.Do(rest::NewRequest("GET", server.URL() + "/list"),
                                          rest::ListElements<Cluster>{[&](const Cluster&) { handedOver = true; }},
                                          errorValue);
    ASSERT_TRUE(result.response);
    EXPECT_EQ(result.response->StatusCode, 502);
    ASSERT_TRUE(result.errorResponse);
    EXPECT_EQ(result.errorResponse->Message, html.substr(0, 1 << 20));
    EXPECT_FALSE(handedOver);
    EXPECT_EQ(errorValue.IncidentID, "");
}

// Answers that do not end are read up to the limit of what they hold, then
// refused with a message that names it; the transfer ends there and nothing
// of the answer is kept.
TEST(ClientDo, AnswersThatDoNotEndAreRefusedAtTheirLimit) {
    // The server sends start once and then repeats a block of 64 KB of the letter A. Each start
    // leaves a JSON string open, so all those letters belong to one value that keeps growing.
    struct Case {
        const char* name;
        std::string start;
        bool elementByElement;
        std::string message;
    };
    const Case cases[] = {
        {"a record held whole", R"({"id":"c1","name":")", false,
         "answer too large: a single value exceeds the limit of 16 MB"},
        {"a list read element by element", R"([{"id":"c1","name":")", true,
         "answer too large: a list element exceeds the limit of 16 MB"},
    };
    // Four times the 16 MB limit, so a client that kept on reading would be noticed by the amount
    // sent.
    constexpr std::uint64_t sendUpTo = std::uint64_t{64} << 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No Content-Length is given, so the client cannot refuse the answer from its head and has
        // to count what it reads.
        RawServer server("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n" + c.start,
                         std::string(64 * 1024, 'A'), sendUpTo);
        Cluster cluster;
        const rest::Target target =
            c.elementByElement ? rest::Target(rest::ListElements<Cluster>{[](const Cluster&) {}}) : rest::Target(cluster);
        const auto result = rest::Client{}.Do(rest::NewRequest("GET", server.URL() + "/c"), target);
        ASSERT_TRUE(result.response);
        ASSERT_FALSE(result.Ok());
        EXPECT_EQ(result.error->message, c.message);
        EXPECT_EQ(result.response->Body, "");
        // The bound is 32 MB and not 16 MB because the server can have sent more than the client
        // read: bytes also sit in the socket buffers between the two.
        EXPECT_LT(server.RepeatedBytesSent(), sendUpTo / 2) << "the transfer ended at the limit";
    }
}

// A list of small elements that never ends is read up to the limit of the
// whole answer (here a small one, in place of the real 256 MB).
TEST(ClientDo, AListThatDoesNotEndIsRefusedAtTheWholeAnswersLimit) {
    // Made of whole elements, each with its comma, so that repeating the block after "[" gives a
    // list that is well formed at every point. Only its total size can then be the reason to
    // refuse it.
    std::string elements;
    while (elements.size() < 64 * 1024) elements += R"({"id":"c","name":"c","workerCount":1},)";
    constexpr std::uint64_t sendUpTo = std::uint64_t{256} << 20;
    RawServer server("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n[", elements,
                     sendUpTo);
    std::size_t handedOver = 0;
    rest::ListElements<Cluster> list{[&handedOver](const Cluster&) { ++handedOver; }};
    // The pair is the number of bytes allowed and the words the message uses for what grew too
    // large, as the expected text below shows.
    list.limit = {std::size_t{4} << 20, "the whole answer"};
    const auto result = rest::Client{}.Do(rest::NewRequest("GET", server.URL() + "/list"), list);
    ASSERT_TRUE(result.response);
    ASSERT_FALSE(result.Ok());
    EXPECT_EQ(result.error->message, "answer too large: the whole answer exceeds the limit of 4 MB");
    // Elements read before the limit have been handed over and the refusal does not take them
    // back, so a handler must be able to cope with a list that fails later.
    EXPECT_GT(handedOver, 0u);
    EXPECT_LT(server.RepeatedBytesSent(), std::uint64_t{64} << 20) << "the transfer ended at the limit";
}

// The limit is inclusive: a body of 16777216 bytes is decoded, one of 16777217 bytes is refused.
TEST(ClientDo, ARecordUpToTheLimitIsRead) {
    const std::string start = R"({"id":"c1","name":")", end = R"("})";
    constexpr std::size_t limit = std::size_t{16} << 20;
    for (const std::size_t size : {limit, limit + 1}) {
        SCOPED_TRACE(size);
        TestServer server;
        // Pads the name so that the whole body, not the name, has the wanted size. The parts
        // around it take 19 and 2 bytes, so at the limit the name is 16777216 - 21 = 16777195
        // bytes long.
        const std::string name(size - start.size() - end.size(), 'n');
        server.Route("GET", "/c", json(200, start + name + end));
        Cluster cluster;
        const auto result = rest::Client{}.Do(rest::NewRequest("GET", server.URL() + "/c"), cluster);
        if (size == limit) {
            ASSERT_TRUE(result.Ok()) << result.error->message;
            EXPECT_EQ(cluster.Name.size(), name.size());
        } else {
            ASSERT_FALSE(result.Ok());
            EXPECT_EQ(result.error->message, "answer too large: a single value exceeds the limit of 16 MB");
        }
    }
}

// Covers non-2xx answers. A body that fits the error value is decoded into it and Do reports
// success, so a caller has to look at the status or the error value too; anything else becomes an
// errorResponse with the body as it came.
TEST(ClientDo, ErrorBodies) {
    struct Case {
        const char* name;
        Reply reply;
        bool withErrorValue;
        bool wantError;
    };
    // Error bodies are read more strictly than 2xx bodies: bytes after the first JSON value make
    // the whole body count as text, where SuccessBodies accepts them.
    const Case cases[] = {
        {"404 JSON into the error value", json(404, R"({"incidentID":"i1","code":"E1","description":"gone"})"), true, false},
        {"404 HTML", Reply{404, "<html>not found</html>", "text/html", {}, {}}, true, true},
        {"500 JSON without an error value", json(500, R"({"code":"E"})"), false, true},
        {"JSON of the wrong shape", json(400, R"(["a"])"), true, true},
        {"trailing bytes are not JSON", json(400, R"({"code":"E"} x)"), true, true},
        {"empty body", Reply{503, "", "text/plain", {}, {}}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestServer server;
        server.Route("GET", "/c", c.reply);
        ServiceError errorValue;
        // The success target must keep this name in every case, even when the error body is valid
        // JSON.
        Cluster success{"", "untouched", 0};
        const auto result = rest::Client{}.Do(rest::NewRequest("GET", server.URL() + "/c"), success,
                                              c.withErrorValue ? &errorValue : nullptr);
        ASSERT_TRUE(result.response);
        EXPECT_EQ(result.response->StatusCode, c.reply.Status);
        EXPECT_EQ(success.Name, "untouched");
        if (!c.wantError) {
            EXPECT_TRUE(result.Ok());
            EXPECT_EQ(errorValue.IncidentID, "i1");
            EXPECT_EQ(errorValue.Description, "gone");
            continue;
        }
        ASSERT_TRUE(result.errorResponse);
        EXPECT_EQ(result.errorResponse->StatusCode, c.reply.Status);
        EXPECT_EQ(result.errorResponse->Message, c.reply.Body);
        // The error's text puts the status in front of the body, while errorResponse keeps the two
        // apart.
        EXPECT_EQ(result.error->message, "Error response from server. Status code: " + std::to_string(c.reply.Status) +
                                             "; message: " + c.reply.Body);
    }
}

TEST(ClientDo, ByteSinkReceivesTheRawBody) {
    TestServer server;
    std::string body(2 << 20, '\0');
    // Since 7 and 256 have no common factor, i * 7 cut to one byte runs through all 256 values,
    // zero bytes and line ends included, so any treatment of the body as text would change it.
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7);
    server.Route("GET", "/bin", Reply{200, body, "application/zip", {}, {}});
    server.Route("GET", "/missing", Reply{404, "no such cluster", "text/plain", {}, {}});

    std::ostringstream sink;
    const auto ok = rest::Client{}.Do(rest::NewRequest("GET", server.URL() + "/bin"), sink);
    ASSERT_TRUE(ok.Ok()) << ok.error->message;
    EXPECT_TRUE(sink.str() == body);
    EXPECT_TRUE(ok.response->Body.empty());  // streamed, not held

    // A non-2xx body must not end up in the caller's sink; its text goes to errorResponse instead.
    std::ostringstream untouched;
    const auto missing = rest::Client{}.Do(rest::NewRequest("GET", server.URL() + "/missing"), untouched);
    ASSERT_TRUE(missing.errorResponse);
    EXPECT_EQ(missing.errorResponse->Message, "no such cluster");
    EXPECT_EQ(untouched.str(), "");

    std::ostringstream failing;
    // With badbit set the first write fails, after the head has already arrived. That is why a
    // response is present although the call fails.
    failing.setstate(std::ios::badbit);
    const auto failed = rest::Client{}.Do(rest::NewRequest("GET", server.URL() + "/bin"), failing);
    ASSERT_TRUE(failed.response);
    ASSERT_FALSE(failed.Ok());
    // Only the start is compared, because the system's reason may follow it.
    EXPECT_TRUE(failed.error->message.starts_with("cannot store the response body")) << failed.error->message;
}

TEST(ClientDo, EmptyHeaderValuesGoOutEmptyAndOnlyOurHeadersAreSent) {
    RawServer server("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}");
    const auto result = rest::Client{}.Do(rest::NewRequest("POST", server.URL() + "/p")
                                              .Set("Authorization", "Bearer t")
                                              .Set("X-Auth-UAA-Token", "")
                                              .Set("X-Auth-Resource-Org", "org")
                                              .Body(std::string(2048, 'b')));
    ASSERT_TRUE(result.Ok()) << result.error->message;
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& raw = requests[0];
    // Keeps the line end of the last header, so that every header line can be searched for with
    // "\r\n" on both sides.
    const std::string head = raw.substr(0, raw.find("\r\n\r\n") + 2);
    // Two things at once: a header set to an empty value is still sent, and its name goes out in
    // canonical case, with "UAA" turned into "Uaa".
    EXPECT_NE(head.find("\r\nX-Auth-Uaa-Token:\r\n"), std::string::npos) << head;
    const auto at = [&](const char* h) { return head.find(h); };
    // The caller's headers keep the order in which they were set, and the client's default Accept
    // follows them.
    EXPECT_LT(at("\r\nAuthorization: Bearer t\r\n"), at("\r\nX-Auth-Uaa-Token:"));
    EXPECT_LT(at("\r\nX-Auth-Uaa-Token:"), at("\r\nX-Auth-Resource-Org: org\r\n"));
    EXPECT_LT(at("\r\nX-Auth-Resource-Org: org\r\n"), at("\r\nAccept: application/json\r\n"));
    EXPECT_EQ(head.find("Expect"), std::string::npos);
    // This is the value libcurl gives to an Accept header of its own.
    EXPECT_EQ(head.find("*/*"), std::string::npos);
    EXPECT_EQ(head.find("User-Agent"), std::string::npos);
    EXPECT_NE(head.find("Content-Type: application/json\r\n"), std::string::npos);
}

TEST(ClientDo, BrokenServers) {
    struct Case {
        const char* name;
        std::string response;
        bool withTarget;
        // True when the header block came in complete. After that point a failure concerns the
        // body, and the caller still gets the status.
        bool wantResponse;
        const char* wantErrorStart;
    };
    // The truncated cases promise more than they send: 100 bytes against 11 in the first, and a
    // chunk of hexadecimal 10, that is 16 bytes, against 8 in the chunked one.
    const Case cases[] = {
        {"connection closed without an answer", "", true, false, ""},
        {"garbage instead of HTTP", "SSH-2.0-OpenSSH\r\n\r\n", true, false, ""},
        {"truncated 2xx body", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"name\":\"x\"", true, true, ""},
        {"truncated non-2xx body", "HTTP/1.1 500 Oops\r\nContent-Length: 100\r\n\r\n{\"code\"", true, true,
         "Error reading response: "},
        {"truncated chunked body", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\n{\"name\":", true, true, ""},
        {"header block cut short", "HTTP/1.1 200 OK\r\nContent-Le", true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawServer server(c.response);
        Cluster cluster{"", "untouched", 0};
        const auto result = rest::Client{}.Do(rest::NewRequest("GET", server.URL() + "/x"),
                                              c.withTarget ? rest::Target(cluster) : rest::Target());
        ASSERT_FALSE(result.Ok());
        EXPECT_EQ(result.response.has_value(), c.wantResponse);
        EXPECT_FALSE(result.error->message.empty());
        EXPECT_TRUE(result.error->message.starts_with(c.wantErrorStart)) << result.error->message;
        // A body that was cut off must not be decoded, not even in part.
        EXPECT_EQ(cluster.Name, "untouched");
    }
}

TEST(ClientDo, ErrorsCarryNoCredentials) {
    const std::string secret = "s3cr3t-token-value";
    RawServer closed("");
    TestServer server;
    server.Route("GET", "/x", Reply{500, "<html>boom</html>", "text/html", {}, {}});
    // The requests fail in different places: no answer, a 500 answer, a header value with a line
    // break that is refused before sending, and a host under .invalid, a domain reserved so that
    // it does not resolve. None of the messages may quote the header's value.
    const std::vector<rest::Request> requests = {
        rest::NewRequest("GET", closed.URL() + "/x").Set("Authorization", "Bearer " + secret),
        rest::NewRequest("GET", server.URL() + "/x").Set("X-Auth-Refresh-Token", secret),
        rest::NewRequest("GET", server.URL() + "/x").Set("X-Auth-Tavrix-APIKey", secret + "\r\nInjected: 1"),
        rest::NewRequest("GET", "http://name.invalid/x").Set("Authorization", secret),
    };
    for (const auto& request : requests) {
        const auto result = rest::Client{}.Do(request);
        ASSERT_FALSE(result.Ok());
        EXPECT_EQ(result.error->message.find(secret), std::string::npos) << result.error->message;
    }
}

TEST(ClientDo, BuildFailureSendsNothing) {
    TestServer server;
    // The byte 0x7F is a control character, which the check of the request refuses before anything
    // is connected.
    const auto result = rest::Client{}.Do(rest::NewRequest("GET", server.URL() + "/x\x7f").Query("a", "b"));
    ASSERT_FALSE(result.Ok());
    EXPECT_FALSE(result.response);
    // This separates a refusal beforehand from an exchange that failed: the server must not have
    // seen a request.
    EXPECT_EQ(server.RequestCount(), 0u);
}

}  // namespace
