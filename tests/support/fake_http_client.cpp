/*
 * Answers HTTP requests from queued stubs, without a network. Stub and Fail append to one queue
 * per method and path, and Do takes the front entry of the queue that matches the request. The
 * destructor turns entries left over into test failures, so a test must make each request it
 * prepares.
 */
#include "support/fake_http_client.h"

#include <gtest/gtest.h>

#include <ostream>

namespace testsupport {

FakeHttpClient::~FakeHttpClient() {
    for (const auto& [key, answers] : stubs_) {
        if (!answers.empty()) ADD_FAILURE() << answers.size() << " unused stub(s) for " << key.first << " " << key.second;
    }
}

FakeHttpClient& FakeHttpClient::Stub(const std::string& method, const std::string& path, FakeReply reply) {
    // The empty Error is a placeholder: Do looks at it just when there is no reply.
    stubs_[{method, path}].push_back({std::move(reply), Error()});
    return *this;
}

FakeHttpClient& FakeHttpClient::Fail(const std::string& method, const std::string& path, Error error) {
    stubs_[{method, path}].push_back({std::nullopt, std::move(error)});
    // The absent reply marks a failure. Sharing the queue with Stub lets a test script a failure
    // followed by a success.
    return *this;
}

rest::ClientFactory FakeHttpClient::Factory() {
    // The client outlives every command run of a test; the pointers share
    // nothing and delete nothing.
    return [this](rest::Purpose) { return std::shared_ptr<rest::HttpClient>(std::shared_ptr<void>(), this); };
}

Result<rest::HttpResponse> FakeHttpClient::Do(const rest::HttpRequest& request, const rest::BodyChooser& chooseBody) {
    // Recorded before the lookup, so failed and unstubbed requests are listed too.
    requests_.push_back(request);
    auto found = stubs_.find({request.Method, PathOf(request.URL)});
    // A used-up queue stays in the map, so both conditions are needed.
    if (found == stubs_.end() || found->second.empty()) {
        // The "::" is required: inside the class, Fail names the member that adds a stub.
        if (failUnstubbed_) return ::Fail("connection reset by peer", ErrorKind::Transport);
        ADD_FAILURE() << "no stub for " << request.Method << " " << request.URL;
        return ::Fail("no stub for " + request.Method + " " + request.URL, ErrorKind::Transport);
    }
    Answer answer = std::move(found->second.front());
    found->second.pop_front();
    if (!answer.reply) return std::unexpected(std::move(answer.error));

    rest::HttpResponse response;
    response.StatusCode = answer.reply->status;
    response.Status = std::to_string(answer.reply->status);
    if (!answer.reply->contentType.empty()) response.Header.Set("Content-Type", answer.reply->contentType);
    for (const auto& [name, value] : answer.reply->headers) response.Header.Add(name, value);
    // The chooser sees the status and headers before the body is delivered. Without one the body
    // is collected whole.
    const rest::BodyTarget target = chooseBody ? chooseBody(response) : rest::BodyTarget::Collect();
    const std::string& body = answer.reply->body;
    switch (target.kind) {
    case rest::BodyTarget::Kind::Collect:
        // A limit of 0 means no limit; 4 turns "abcdef" into "abcd".
        response.Body = target.limit ? body.substr(0, target.limit) : body;
        break;
    case rest::BodyTarget::Kind::Stream:
        target.sink->write(body.data(), static_cast<std::streamsize>(body.size()));
        // A failing sink leaves the call itself successful, with status and headers, and is
        // reported in BodyError.
        if (!*target.sink) response.BodyError = Error("the body could not be stored");
        break;
    case rest::BodyTarget::Kind::Discard:
        break;
    }
    return response;
}

std::string PathOf(const std::string& url) {
    const std::size_t scheme = url.find("://");
    const std::size_t start = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    if (start == std::string::npos) return "/";
    const std::size_t end = url.find_first_of("?#", start);
    return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace testsupport
