/*
 * Sends an HTTP request through libcurl and follows redirects itself, one exchange at a time.
 * CurlClient::Do checks the request, fixes one deadline for the whole chain and calls Perform::Run
 * for each hop; Run sets up a fresh handle whose callbacks share one Exchange. onHeader collects
 * the head, finishHead decides where the body goes, onBody delivers it, onRead supplies the
 * request body and onProgress enforces the time limits. A failure before the head is complete
 * fails the call; a later one is kept in the response's BodyError.
 */
#include "sdk/common/rest/curl_transport.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <ostream>

#include "sdk/common/encoding/lower_case.h"
#include "sdk/common/platform/certificates.h"
#include "sdk/common/platform/environment.h"
#include "sdk/common/rest/curl_library.h"
#include "sdk/common/url/parts.h"

namespace rest {

namespace {

using Clock = std::chrono::steady_clock;

// Upper bound for reserving the body buffer from a Content-Length, so that a
// bogus length cannot make us allocate a huge block up front.
constexpr std::size_t MaxReserve = std::size_t{256} << 20;

// One exchange of a request that may be redirected.
struct Hop {
    std::string method;
    std::string url;
    Header header;
    // Once a 301, 302 or 303 has cleared this it stays cleared: a 307 later in the chain does not
    // bring the body back.
    bool withBody = true;
};

// Everything the callbacks of one exchange share.
struct Exchange {
    const CurlLibrary* lib = nullptr;
    CURL* handle = nullptr;
    // The caller's choice of where the body goes. The function pointed to may be empty, in which
    // case the body is collected in memory.
    const BodyChooser* choose = nullptr;
    bool mayRedirect = false;
    // False for a body that comes from a stream: it can be read only once, so a redirect that
    // repeats the body cannot be followed.
    bool bodyReplayable = true;
    bool https = false;
    std::string server;  // host and port, for messages
    std::chrono::milliseconds headerLimit{0};
    std::chrono::milliseconds tlsLimit{0};
    std::chrono::milliseconds stallLimit{0};

    // Request body.
    std::string_view body;
    std::size_t bodyOffset = 0;
    std::istream* stream = nullptr;
    // Set when the whole body has been handed to libcurl, and from the start when there is none.
    // The wait for the response headers is timed only after this.
    bool bodyDone = false;
    bool readFailed = false;

    // Response.
    HttpResponse response;
    // Set at the end of the final head, not of a 1xx one. Header lines that come later are
    // trailers and are ignored.
    bool headComplete = false;
    bool redirect = false;
    BodyTarget target;
    // Marks an abort that onBody asked for. libcurl reports it as a write error just like a real
    // one, and this flag lets Run tell the two apart.
    bool stoppedOnPurpose = false;
    std::optional<std::string> sinkError;

    // Our own time limits, which libcurl has no option for.
    bool headerSeen = false;
    bool tlsDone = false;
    std::optional<Clock::time_point> writtenAt;
    std::optional<Clock::time_point> tlsStartedAt;
    std::optional<Clock::time_point> lastMovedAt;  // set once the request starts going out
    bool headerArrived = false;  // since the last check; curl's counters leave headers out
    curl_off_t receivedSoFar = 0;
    curl_off_t sentSoFar = 0;
    // Written by onProgress when it aborts the exchange; failure() then uses it as the message in
    // place of libcurl's.
    std::string timedOut;
};

// 301, 302 and 303 go on without the body, so it does not matter whether it could be sent again.
// 307 and 308 repeat it, which works only for a body held in memory.
bool followable(int status, bool bodyReplayable) {
    switch (status) {
        case 301: case 302: case 303: return true;
        case 307: case 308: return bodyReplayable;
        default: return false;
    }
}

// The line end is cut only at the back, where libcurl's header lines carry it. The blank line
// "\r\n" thus becomes empty, which onHeader takes as the end of the head.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
        s.remove_suffix(1);
    }
    return s;
}

// Looks for a redirect first, so the caller's chooser does not see an answer that is going to be
// followed. A redirect status without a Location is treated as an ordinary answer.
void finishHead(Exchange& x) {
    x.headComplete = true;
    if (x.mayRedirect && followable(x.response.StatusCode, x.bodyReplayable) && x.response.Header.Has("Location")) {
        x.redirect = true;
        x.target = BodyTarget::Discard();
        return;
    }
    x.target = *x.choose ? (*x.choose)(x.response) : BodyTarget::Collect();
    if (x.target.kind != BodyTarget::Kind::Collect) return;
    // The length serves only as a hint for reserving memory. If it is missing or does not parse,
    // nothing is reserved and the body grows as it arrives.
    const std::string length = x.response.Header.Get("Content-Length");
    std::size_t size = 0;
    const auto r = std::from_chars(length.data(), length.data() + length.size(), size);
    // With a limit of 16 MB and an announced length of 1 GB, 16 MB are reserved; without a limit
    // it would be 256 MB.
    const std::size_t cap = x.target.limit > 0 ? std::min(x.target.limit, MaxReserve) : MaxReserve;
    if (r.ec == std::errc() && size > 0) x.response.Body.reserve(std::min(size, cap));
}

// Starts the response afresh, so that the headers of an interim answer such as 100 do not mix with
// those of the final one. "HTTP/1.1 404 Not Found" gives the code 404 and the status "404 Not
// Found"; a line without a number gives the code 0.
void parseStatusLine(Exchange& x, std::string_view line) {
    // "HTTP/1.1 404 Not Found", "HTTP/2 200"
    x.response = HttpResponse{};
    const std::size_t space = line.find(' ');
    std::string_view rest = space == std::string_view::npos ? std::string_view() : trim(line.substr(space + 1));
    int code = 0;
    std::from_chars(rest.data(), rest.data() + rest.size(), code);
    x.response.StatusCode = code;
    x.response.Status = std::string(rest);
}

// Called by libcurl for each line of a head, the status line and the closing blank line included.
// Returning anything other than the number of bytes received would abort the transfer.
size_t onHeader(char* data, size_t size, size_t count, void* userdata) {
    auto& x = *static_cast<Exchange*>(userdata);
    const size_t n = size * count;
    x.headerSeen = true;
    x.headerArrived = true;
    if (x.headComplete) return n;  // trailers
    const std::string_view line = trim(std::string_view(data, n));
    if (std::string_view(data, n).starts_with("HTTP/")) {
        parseStatusLine(x, line);
    } else if (line.empty()) {
        // The blank line after a 1xx head does not end the answer: the next status line follows
        // and starts over.
        if (x.response.StatusCode >= 200) finishHead(x);
    } else if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) {
        x.response.Header.Add(line.substr(0, colon), std::string(trim(line.substr(colon + 1))));
    }
    return n;
}

// Returning fewer bytes than were received makes libcurl stop with a write error. Each early
// return therefore leaves a note in the Exchange that tells Run the reason.
size_t onBody(char* data, size_t size, size_t count, void* userdata) {
    auto& x = *static_cast<Exchange*>(userdata);
    const size_t n = size * count;
    // Makes sure that a target has been chosen before the switch relies on it.
    if (!x.headComplete) finishHead(x);
    switch (x.target.kind) {
        case BodyTarget::Kind::Collect:
            // Fills the body up to exactly the limit before stopping: with a limit of 10, 8 bytes
            // held and 5 arriving, 2 more are kept. A body of exactly the limit does not trigger
            // this, and a limit of 0 means none. The cut is not reported as a BodyError.
            if (x.target.limit > 0 && x.response.Body.size() + n > x.target.limit) {
                x.response.Body.append(data, x.target.limit - x.response.Body.size());
                x.stoppedOnPurpose = true;
                return 0;
            }
            x.response.Body.append(data, n);
            return n;
        case BodyTarget::Kind::Stream:
            if (!x.target.sink->write(data, static_cast<std::streamsize>(n))) {
                // Read at once, before building the message can change errno.
                const int code = errno;
                x.sinkError = std::string("cannot store the response body") + (code ? ": " + std::string(std::strerror(code)) : "");
                return 0;
            }
            return n;
        case BodyTarget::Kind::Discard:
            // Stops at the first bytes of the body instead of downloading what nobody will read.
            x.stoppedOnPurpose = true;
            return 0;
    }
    return 0;
}

// Gives libcurl the next piece of the request body; returning 0 tells it that the body has ended.
size_t onRead(char* buffer, size_t size, size_t count, void* userdata) {
    auto& x = *static_cast<Exchange*>(userdata);
    const size_t n = size * count;
    if (x.stream) {
        x.stream->read(buffer, static_cast<std::streamsize>(n));
        // Reaching the end of a stream sets its fail and eof bits, which is normal; only the bad
        // bit means that reading went wrong.
        if (x.stream->bad()) {
            x.readFailed = true;
            return CURL_READFUNC_ABORT;
        }
        const auto got = static_cast<size_t>(x.stream->gcount());
        // The end of a stream shows only when a read brings nothing, so this takes one call more
        // than a body in memory, which is done with its last bytes.
        if (got == 0) x.bodyDone = true;
        return got;
    }
    const size_t got = std::min(n, x.body.size() - x.bodyOffset);
    std::memcpy(buffer, x.body.data() + x.bodyOffset, got);
    x.bodyOffset += got;
    if (x.bodyOffset == x.body.size()) x.bodyDone = true;
    return got;
}

// 30000 ms becomes "30 s", while 1500 ms stays "1500 ms", so no fraction is lost.
std::string durationText(std::chrono::milliseconds limit) {
    if (limit.count() % 1000 == 0) return std::to_string(limit.count() / 1000) + " s";
    return std::to_string(limit.count()) + " ms";
}

// Tests the phases in the order in which an exchange goes through them, for the message about a
// stalled connection.
const char* phaseOf(const Exchange& x) {
    if (!x.bodyDone) return "sending the request";
    if (!x.headerSeen) return "waiting for the response headers";
    return "receiving the response body";
}

// True when nothing has moved for the stall limit. The clock starts when the
// request starts going out (connecting and the TLS handshake have limits of
// their own) and restarts with every byte either way.
bool stalled(Exchange& x, Clock::time_point now, curl_off_t received, curl_off_t sent) {
    // A limit of zero or less turns the check off.
    if (x.stallLimit.count() <= 0) return false;
    if (!x.lastMovedAt) {
        // libcurl reports zero here until the connection is ready for the request, so the first
        // positive value is the sign to start the clock.
        curl_off_t started = 0;
        x.lib->easy_getinfo(x.handle, CURLINFO_PRETRANSFER_TIME_T, &started);
        if (started > 0) x.lastMovedAt = now;
        return false;
    }
    // Any change in either direction counts as movement. The header flag is used up here, so one
    // header line restarts the clock only once.
    if (x.headerArrived || received != x.receivedSoFar || sent != x.sentSoFar) {
        x.headerArrived = false;
        x.receivedSoFar = received;
        x.sentSoFar = sent;
        x.lastMovedAt = now;
        return false;
    }
    return now - *x.lastMovedAt > x.stallLimit;
}

// Runs between network events (at least about once a second) and aborts the
// exchange when one of our own limits has passed.
int onProgress(void* userdata, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) {
    auto& x = *static_cast<Exchange*>(userdata);
    const auto now = Clock::now();
    // The handshake is under way when the connect time is known and the handshake time is still
    // zero. The clock starts at the callback that first sees this, not at the moment of
    // connecting, so the limit can be overrun slightly.
    if (x.https && x.tlsLimit.count() > 0 && !x.tlsDone) {
        curl_off_t connected = 0, handshaken = 0;
        x.lib->easy_getinfo(x.handle, CURLINFO_CONNECT_TIME_T, &connected);
        x.lib->easy_getinfo(x.handle, CURLINFO_APPCONNECT_TIME_T, &handshaken);
        if (handshaken > 0) {
            x.tlsDone = true;
        } else if (connected > 0) {
            if (!x.tlsStartedAt) x.tlsStartedAt = now;
            if (now - *x.tlsStartedAt > x.tlsLimit) {
                x.timedOut = "net/http: TLS handshake timeout";
                // Any value other than zero makes libcurl abort the transfer.
                return 1;
            }
        }
    }
    if (x.headerLimit.count() > 0 && !x.headerSeen && x.bodyDone) {
        // A request without a body counts as fully handed over from the start. Asking whether the
        // transfer has begun keeps the time for connecting and the handshake out of the wait for
        // the headers.
        curl_off_t started = 0;
        x.lib->easy_getinfo(x.handle, CURLINFO_PRETRANSFER_TIME_T, &started);
        if (started > 0) {
            if (!x.writtenAt) x.writtenAt = now;
            if (now - *x.writtenAt > x.headerLimit) {
                x.timedOut = "net/http: timeout awaiting response headers";
                return 1;
            }
        }
    }
    if (stalled(x, now, received, sent)) {
        x.timedOut = "the connection to " + x.server + " stalled: no data for " +
                     durationText(x.stallLimit) + " while " + phaseOf(x);
        return 1;
    }
    return 0;
}

// Loopback destinations never go through a proxy: a proxy elsewhere cannot
// reach this machine's loopback interface anyway.
bool isLoopback(const std::string& host) {
    // Host names are compared in lower case, so "LOCALHOST" counts too.
    const std::string name = encoding::LowerCase(host);
    return name == "localhost" || name.ends_with(".localhost") || name.starts_with("127.") || name == "::1";
}

// libcurl refuses some bytes that browsers and other HTTP stacks escape
// silently (a space in a path, for instance); escape them the same way.
std::string wireUrl(std::string_view url) {
    const std::size_t sep = url.find("://");
    const std::size_t pathStart = sep == std::string_view::npos ? 0 : url.find_first_of("/?#", sep + 3);
    if (pathStart == std::string_view::npos) return std::string(url);
    std::string out(url.substr(0, pathStart));
    static constexpr char hex[] = "0123456789ABCDEF";
    for (const char ch : url.substr(pathStart)) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= ' ' || c >= 0x7F || std::strchr("\"<>\\^`{|}", ch)) {
            out += '%';
            // The upper four bits give the first digit and the lower four the second: a space,
            // 0x20, becomes "20".
            out += hex[c >> 4];
            out += hex[c & 0xF];
        } else {
            out += ch;
        }
    }
    return out;
}

// Refuses control characters except the tab. A carriage return or line feed would end the header
// line and let the rest of the value pass as another header. Bytes from 0x80 up are accepted.
bool validHeaderValue(std::string_view value) {
    return std::none_of(value.begin(), value.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return (c < 0x20 && c != '\t') || c == 0x7F;
    });
}

// Runs before the library is loaded, so a malformed request costs neither loading nor a
// connection. It must see the URL as the caller gave it: wireUrl would turn control characters
// into escapes and hide them.
Status checkRequest(const HttpRequest& request) {
    if (!IsToken(request.Method)) return Fail("net/http: invalid method \"" + request.Method + "\"");
    const bool control = std::any_of(request.URL.begin(), request.URL.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c < 0x20 || c == 0x7F;
    });
    if (control) return Fail("parse \"" + request.URL + "\": net/url: invalid control character in URL");
    const std::string scheme = url::SchemeOf(request.URL);
    if (scheme != "http" && scheme != "https") return Fail("unsupported protocol scheme \"" + scheme + "\"");
    if (url::AuthorityOf(request.URL).empty()) return Fail("http: no Host in request URL");
    for (const auto& [name, values] : request.Header) {
        if (!IsToken(name)) return Fail("net/http: invalid header field name \"" + name + "\"");
        // The value is left out of the text: headers carry credentials.
        for (const std::string& value : values) {
            if (!validHeaderValue(value)) return Fail("net/http: invalid header field value for \"" + name + "\"");
        }
    }
    return {};
}

// Owns the handle and cleans it up on every way out of Run. It must not be copied, since each copy
// would clean up the same handle.
struct EasyHandle {
    const CurlLibrary& lib;
    CURL* handle;
    ~EasyHandle() {
        if (handle) lib.easy_cleanup(handle);
    }
};

struct HeaderList {
    const CurlLibrary& lib;
    curl_slist* list = nullptr;
    ~HeaderList() {
        if (list) lib.slist_free_all(list);
    }
    bool Append(const std::string& line) {
        // A failed append returns null and leaves the old list as it was. Assigning the result
        // straight to list would lose the old one, which the destructor still has to free. libcurl
        // copies the text, so the caller's line may be a temporary.
        curl_slist* grown = lib.slist_append(list, line.c_str());
        if (!grown) return false;
        list = grown;
        return true;
    }
};

// When next is set, response is the redirect answer itself, and Do takes only its status from it.
struct HopResult {
    HttpResponse response;
    std::optional<std::string> next;  // where a followed redirect leads
};

// Carries out single exchanges. The handle and the error of the option calls belong to the current
// run, so one object can serve several hops in turn but not two at the same time.
class Perform {
public:
    Perform(const CurlLibrary& lib, const ClientOptions& options) : lib_(lib), options_(options) {}

    Result<HopResult> Run(const Hop& hop, const HttpRequest& request, const BodyChooser& choose,
                          std::optional<Clock::time_point> deadline, bool mayRedirect) {
        // Declared before the handle, so that all of it outlives the handle's
        // clean-up, which may still use them.
        char errorText[CURL_ERROR_SIZE] = "";
        Exchange x;
        HeaderList headers{lib_};
        EasyHandle easy{lib_, lib_.easy_init()};
        if (!easy.handle) return Fail("cannot start an HTTP exchange: the HTTP library failed to initialise");
        x.lib = &lib_;
        x.handle = easy.handle;
        x.choose = &choose;
        x.mayRedirect = mayRedirect;
        x.bodyReplayable = !request.BodyStream;
        x.https = url::SchemeOf(hop.url) == "https";
        x.server = url::AuthorityOf(hop.url);
        x.headerLimit = options_.responseHeaderTimeout;
        x.tlsLimit = options_.tlsHandshakeTimeout;
        x.stallLimit = options_.stallTimeout;
        // An empty body in memory counts as no body at all.
        const bool hasBody = hop.withBody && (request.BodyStream || !request.Body.empty());
        if (hasBody) {
            x.stream = request.BodyStream.get();
            x.body = request.Body;
        }
        x.bodyDone = !hasBody;

        // set() works on this handle and remembers only the first failure, so the options can be
        // set one after another and checked once before the transfer starts.
        handle_ = easy.handle;
        ok_ = true;
        set(CURLOPT_URL, hop.url.c_str());
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_ERRORBUFFER, errorText);
        set(CURLOPT_PATH_AS_IS, 1L);
        set(CURLOPT_FOLLOWLOCATION, 0L);
        set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        set(CURLOPT_FORBID_REUSE, 1L);
        set(CURLOPT_HEADERFUNCTION, &onHeader);
        set(CURLOPT_HEADERDATA, &x);
        set(CURLOPT_WRITEFUNCTION, &onBody);
        set(CURLOPT_WRITEDATA, &x);
        // Large answers (thousands of clusters) then arrive in a few dozen
        // reads instead of hundreds. A reader that falls behind the sender
        // does part of the sender's work in its own receive calls (each
        // window it opens lets the sender go on there); reading 512 KB at a
        // time instead of 100 KB took about a tenth off the CPU time of a
        // 40 MB list here. Only the pages a read fills are touched.
        set(CURLOPT_BUFFERSIZE, 512L * 1024);
        set(CURLOPT_NOPROGRESS, 0L);
        set(CURLOPT_XFERINFOFUNCTION, &onProgress);
        set(CURLOPT_XFERINFODATA, &x);
        if (options_.connectTimeout.count() > 0) set(CURLOPT_CONNECTTIMEOUT_MS, long(options_.connectTimeout.count()));
        if (deadline) {
            // The deadline covers the whole chain, so each hop gets only what is left: of 30 s, a
            // first hop of 10 s leaves 20 s. The minimum of 1 ms is needed because libcurl reads 0
            // as no limit, and a deadline just passed gives zero or less.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
            set(CURLOPT_TIMEOUT_MS, std::max(1L, long(left.count())));
        }
        if (options_.keepAlive.count() > 0) {
            set(CURLOPT_TCP_KEEPALIVE, 1L);
            set(CURLOPT_TCP_KEEPIDLE, long(options_.keepAlive.count()));
            set(CURLOPT_TCP_KEEPINTVL, long(options_.keepAlive.count()));
        }
        if (!options_.proxyFromEnvironment || isLoopback(url::HostOf(hop.url))) {
            // An empty proxy turns off the proxy environment variables too.
            set(CURLOPT_PROXY, "");
            set(CURLOPT_NOPROXY, "*");
        }
        setTrust();
        setMethod(hop, hasBody, request, x);
        if (!setHeaders(hop.header, headers)) return Fail("cannot prepare the request headers: out of memory");
        set(CURLOPT_HTTPHEADER, headers.list);
        if (!ok_) return Fail("cannot configure the HTTP library: " + std::string(lib_.easy_strerror(setError_)));

        const CURLcode rc = lib_.easy_perform(easy.handle);
        // A transfer that onBody ended on purpose counts as complete, although libcurl reports a
        // write error.
        const bool completed = rc == CURLE_OK || (rc == CURLE_WRITE_ERROR && x.stoppedOnPurpose);
        if (!x.headComplete) return std::unexpected(failure(x, rc, errorText, hop.url));
        if (!completed) {
            // The sink's own message goes first, because libcurl knows only that a write failed.
            x.response.BodyError = x.sinkError ? Error(*x.sinkError) : failure(x, rc, errorText, hop.url);
        }
        HopResult result;
        if (x.redirect) {
            // libcurl works out the absolute address a Location leads to even though following is
            // switched off. The text belongs to the handle, so it has to be copied into the result
            // before the handle is cleaned up.
            char* next = nullptr;
            lib_.easy_getinfo(easy.handle, CURLINFO_REDIRECT_URL, &next);
            if (!next) return Fail("cannot follow the redirect: invalid Location header");
            result.next = next;
        }
        result.response = std::move(x.response);
        return result;
    }

private:
    template <class T>
    void set(CURLoption option, T value) {
        const CURLcode rc = lib_.easy_setopt(handle_, option, value);
        if (rc != CURLE_OK && ok_) {
            ok_ = false;
            setError_ = rc;
        }
    }

    // SSL_CERT_FILE and SSL_CERT_DIR replace the system's certificates. If only the file is given,
    // the directory is cleared, so that the system directory does not add to it; if both are
    // given, both are used. libcurl copies these strings, so they may end with this method.
    void setTrust() {
        set(CURLOPT_SSL_VERIFYPEER, 1L);
        set(CURLOPT_SSL_VERIFYHOST, 2L);
        const std::optional<std::string> file = platform::GetNonEmptyEnvironment("SSL_CERT_FILE");
        const std::optional<std::string> dir = platform::GetNonEmptyEnvironment("SSL_CERT_DIR");
        set(CURLOPT_CAINFO, file ? file->c_str() : static_cast<const char*>(nullptr));
        // The hashed directory lets the TLS library load only the
        // certificates a handshake needs, instead of parsing the whole bundle.
        // Windows has no such directory (its TLS takes the system store, or
        // the file), and a folder setting is ignored there.
        if (const char* system = platform::DefaultCertificateDirectory()) {
            set(CURLOPT_CAPATH, dir ? dir->c_str() : file ? static_cast<const char*>(nullptr) : system);
        }
    }

    // Anything with a body, a GET included, goes through libcurl's POST handling, which reads from
    // onRead. HEAD needs its own option so that libcurl does not wait for a body the server will
    // not send.
    void setMethod(const Hop& hop, bool hasBody, const HttpRequest& request, Exchange& x) {
        const std::string& method = hop.method;
        if (method == "HEAD") {
            set(CURLOPT_NOBODY, 1L);
        } else if (method == "GET" && !hasBody) {
            set(CURLOPT_HTTPGET, 1L);
        } else if (hasBody || method == "POST" || method == "PUT" || method == "PATCH") {
            set(CURLOPT_POST, 1L);
            set(CURLOPT_READFUNCTION, &onRead);
            set(CURLOPT_READDATA, &x);
            // Zero lets a POST, PUT or PATCH without a body state its empty length; -1 stands for
            // unknown, which over HTTP/1.1 makes libcurl send the stream in chunks.
            const curl_off_t size = !hasBody ? 0 : request.BodyStream ? -1 : curl_off_t(request.Body.size());
            set(CURLOPT_POSTFIELDSIZE_LARGE, size);
            // Changes only the method's name in the request line; the body is still sent as for a
            // POST.
            if (method != "POST") set(CURLOPT_CUSTOMREQUEST, method.c_str());
        } else {
            set(CURLOPT_CUSTOMREQUEST, method.c_str());
        }
    }

    // Only the caller's headers go out: libcurl's own Accept, Content-Type
    // and Expect are switched off ("Name:" removes a header, "Name;" sends
    // it with an empty value).
    static bool setHeaders(const Header& header, HeaderList& list) {
        for (const auto& [name, values] : header) {
            for (const std::string& value : values) {
                if (!list.Append(value.empty() ? name + ";" : name + ": " + value)) return false;
            }
        }
        for (const char* name : {"Accept", "Content-Type"}) {
            if (!header.Has(name) && !list.Append(std::string(name) + ":")) return false;
        }
        return list.Append("Expect:");
    }

    // The order matters: aborts from onProgress and onRead reach this point as general libcurl
    // codes, so the notes left in the Exchange are asked first.
    Error failure(const Exchange& x, CURLcode rc, const char* errorText, const std::string& url) const {
        if (!x.timedOut.empty()) return Error(x.timedOut, ErrorKind::Timeout);
        if (x.readFailed) return Error("cannot read the request body");
        if (rc == CURLE_COULDNT_RESOLVE_HOST) {
            return Error("dial tcp: lookup " + url::HostOf(url) + ": no such host", ErrorKind::HostNotFound);
        }
        std::string text = lib_.easy_strerror(rc);
        // The detail is added only when it says something other than the general text.
        if (*errorText && text != errorText) text += std::string(": ") + errorText;
        return Error(std::move(text), rc == CURLE_OPERATION_TIMEDOUT ? ErrorKind::Timeout : ErrorKind::Transport);
    }

    const CurlLibrary& lib_;
    // Refers to the options of the CurlClient, which must outlive this object; Do ensures that by
    // keeping it as a local.
    const ClientOptions& options_;
    CURL* handle_ = nullptr;
    bool ok_ = true;
    CURLcode setError_ = CURLE_OK;
};

// What a redirected request keeps when it goes to another origin: nothing
// that could carry the caller's credentials.
Header headersForOtherOrigin(const Header& header) {
    Header kept;
    // Lists what may stay instead of what must go, so a credential header with a name unknown here
    // is dropped as well.
    for (const char* name : {"Accept", "Content-Type", "User-Agent"}) {
        if (const auto* values = header.Values(name)) {
            for (const std::string& value : *values) kept.Add(name, value);
        }
    }
    return kept;
}

}  // namespace

// The timeout is read from options_, since the parameter has been moved from by then; options_
// must therefore be initialised first.
CurlClient::CurlClient(ClientOptions options)
    : options_(std::move(options)), timeoutMs_(options_.timeout.count()) {}

// Do reads the value once at its start, so a change affects later requests and not one already
// running.
void CurlClient::SetTimeout(std::chrono::milliseconds limit) { timeoutMs_ = limit.count(); }

Result<HttpResponse> CurlClient::Do(const HttpRequest& request, const BodyChooser& chooseBody) {
    if (auto checked = checkRequest(request); !checked) return std::unexpected(checked.error());
    auto lib = LoadCurlLibrary(options_.library);
    if (!lib) return std::unexpected(lib.error());

    std::optional<Clock::time_point> deadline;
    // The request's own timeout comes before the client's; if neither is positive there is no
    // deadline.
    const auto limit = request.Timeout.count() > 0 ? request.Timeout.count() : timeoutMs_.load();
    if (limit > 0) deadline = Clock::now() + std::chrono::milliseconds(limit);

    Hop hop{request.Method, wireUrl(request.URL), request.Header, true};
    Perform perform(**lib, options_);
    for (int redirects = 0;; ++redirects) {
        // With a maximum of 0 redirects are not looked for, and a 3xx answer is returned to the
        // caller as it is.
        auto result = perform.Run(hop, request, chooseBody, deadline, options_.maxRedirects > 0);
        if (!result) return std::unexpected(result.error());
        if (!result->next) return std::move(result->response);
        // With a maximum of 3, three redirects are followed and a fourth one fails the call.
        if (redirects == options_.maxRedirects) {
            return Fail("stopped after " + std::to_string(options_.maxRedirects) + " redirects");
        }
        Hop next{hop.method, *result->next, hop.header, hop.withBody};
        const int status = result->response.StatusCode;
        if (status == 301 || status == 302 || status == 303) {
            // A POST goes on as a GET without its body, while HEAD stays HEAD. 307 and 308 skip
            // this block and keep both method and body.
            if (hop.method != "GET" && hop.method != "HEAD") next.method = "GET";
            next.withBody = false;
        }
        // checkRequest saw only the first URL, so a redirect to another scheme has to be caught
        // here.
        const std::string scheme = url::SchemeOf(next.url);
        if (scheme != "http" && scheme != "https") return Fail("unsupported protocol scheme \"" + scheme + "\"");
        // Compared with the previous hop. Headers dropped on the way stay dropped, even if a later
        // redirect leads back to the first origin.
        if (url::OriginOf(next.url) != url::OriginOf(hop.url)) next.header = headersForOtherOrigin(hop.header);
        hop = std::move(next);
    }
}

}  // namespace rest
