#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "sdk/common/error.h"
#include "sdk/common/platform/shared_library.h"
#include "sdk/common/rest/header.h"

namespace rest {

// One HTTP request as it goes on the wire.
struct HttpRequest {
    std::string Method;
    std::string URL;
    rest::Header Header;
    std::string Body;                          // sent when BodyStream is not set
    std::shared_ptr<std::istream> BodyStream;  // sent with chunked encoding
    // A limit on this exchange as a whole, redirects included, in place of
    // the client's; zero leaves the client's.
    std::chrono::milliseconds Timeout{0};
};

// The status line, headers and (when collected) body of a response.
struct HttpResponse {
    int StatusCode = 0;
    std::string Status;  // "404 Not Found"
    rest::Header Header;
    std::string Body;
    // Set when the head arrived but reading or storing the body failed.
    std::optional<Error> BodyError;
};

// Where the body of a response goes, chosen once its head has arrived.
struct BodyTarget {
    enum class Kind { Collect, Stream, Discard };
    Kind kind = Kind::Collect;
    std::ostream* sink = nullptr;
    std::size_t limit = 0;  // of a collected body; zero means none

    // The body is held in the response; with a limit, only its first limit
    // bytes, and the rest is not read.
    static BodyTarget Collect(std::size_t limit = 0) { return {Kind::Collect, nullptr, limit}; }
    // The body is written to sink as it arrives, never held whole in memory.
    static BodyTarget Stream(std::ostream& sink) { return {Kind::Stream, &sink}; }
    // The body is not read; the connection is dropped instead.
    static BodyTarget Discard() { return {Kind::Discard, nullptr}; }
};
using BodyChooser = std::function<BodyTarget(const HttpResponse& head)>;

// Sends HTTP requests. One interface for every kind of client the program
// uses, so tests and callers never see the library underneath.
class HttpClient {
public:
    virtual ~HttpClient() = default;
    // Sends request. Fails, with no response, when no complete response head
    // arrived; the error text is the transport's. chooseBody picks where the
    // body goes; without it the body is collected into the response.
    virtual Result<HttpResponse> Do(const HttpRequest& request, const BodyChooser& chooseBody = {}) = 0;
    // Limits every later exchange as a whole, redirects included; zero removes
    // the limit.
    virtual void SetTimeout(std::chrono::milliseconds limit) = 0;
};

// How a client connects. Limits of zero mean none.
struct ClientOptions {
    bool proxyFromEnvironment = true;  // otherwise always connect directly
    std::chrono::milliseconds timeout{0};
    std::chrono::milliseconds connectTimeout{std::chrono::seconds(30)};
    std::chrono::milliseconds tlsHandshakeTimeout{std::chrono::seconds(10)};
    // From the moment the request has been written until the first byte of
    // the response head.
    std::chrono::milliseconds responseHeaderTimeout{0};
    // Once the connection is ready: no byte sent or received for this long
    // ends the exchange, whatever its phase. A transfer that keeps moving,
    // however slowly, is never cut by it.
    std::chrono::milliseconds stallTimeout{std::chrono::seconds(30)};
    std::chrono::seconds keepAlive{30};
    int maxRedirects = 10;
    // The shared library that does the work, loaded on the first request.
    std::string library = platform::CurlLibraryName;
};

// Proxies from the environment, no overall limit.
ClientOptions DefaultClientOptions();
// Direct connections only, 10 seconds for the response head.
ClientOptions PerRequestClientOptions();

std::shared_ptr<HttpClient> NewClient(const ClientOptions& options);
// The process-wide default client. Its overall limit stays until changed.
std::shared_ptr<HttpClient> DefaultClient();
// A new client in the default configuration, independent of DefaultClient().
std::shared_ptr<HttpClient> NewDefaultClient();
// A new client for one service request.
std::shared_ptr<HttpClient> NewPerRequestClient();

// What a request is for, which decides how its client connects.
enum class Purpose {
    ServiceRequest,  // the cluster service's API: NewPerRequestClient()
    Other,           // the plug-in list, the endpoint check, downloads: DefaultClient()
};
using ClientFactory = std::function<std::shared_ptr<HttpClient>(Purpose)>;
std::shared_ptr<HttpClient> SystemClientFor(Purpose purpose);

}  // namespace rest
