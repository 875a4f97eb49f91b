#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "sdk/common/error.h"
#include "sdk/common/json/record.h"
#include "sdk/common/rest/header.h"
#include "sdk/common/rest/http_client.h"
#include "sdk/common/rest/query.h"

namespace rest {

// A file to upload as one part of a multipart body. A Content that is a file
// stream (std::ifstream, std::fstream) is closed once the body is built.
struct File {
    std::string Name;  // the file name announced in the part header
    std::shared_ptr<std::istream> Content;
    std::string Type;  // MIME type; empty means application/octet-stream
};

// Collects the parts of one HTTP request; Build turns them into the request
// that goes on the wire. Every builder call returns the request itself, so
// calls chain, on a named request or on a temporary:
//
//   auto request = rest::NewRequest("GET", url).Set("Accept", "text/plain").Query("a", "1");
class Request {
public:
    Request(std::string method, std::string rawUrl);

    Request& Method(std::string method) &;
    Request&& Method(std::string method) && { return std::move(Method(std::move(method))); }
    // Appends a value to a header (name in canonical form).
    Request& Add(std::string_view name, std::string value) &;
    Request&& Add(std::string_view name, std::string value) && { return std::move(Add(name, std::move(value))); }
    // Replaces a header's values by one value (name in canonical form).
    Request& Set(std::string_view name, std::string value) &;
    Request&& Set(std::string_view name, std::string value) && { return std::move(Set(name, std::move(value))); }
    Request& Query(const std::string& name, std::string value) &;
    Request&& Query(const std::string& name, std::string value) && { return std::move(Query(name, std::move(value))); }
    Request& Field(const std::string& name, std::string value) &;
    Request&& Field(const std::string& name, std::string value) && { return std::move(Field(name, std::move(value))); }
    Request& File(const std::string& field, rest::File file) &;
    Request&& File(const std::string& field, rest::File file) && { return std::move(File(field, std::move(file))); }

    // Replaces the body, used when there are neither files nor form fields.
    // Text and byte vectors go out as they are, a std::shared_ptr<std::istream>
    // is streamed, an empty std::optional or nullptr means no body, and any
    // other value is sent as its JSON encoding.
    template <class T>
    Request& Body(T value) &;
    template <class T>
    Request&& Body(T value) && {
        return std::move(Body(std::move(value)));
    }

    // Limits this exchange as a whole, in place of the client's limit.
    Request& Timeout(std::chrono::milliseconds limit) & {
        timeout_ = limit;
        return *this;
    }
    Request&& Timeout(std::chrono::milliseconds limit) && { return std::move(Timeout(limit)); }

    // The request ready to send, or why it cannot be built.
    Result<HttpRequest> Build() const;

    const std::string& Method() const { return method_; }
    const std::string& RawUrl() const { return rawUrl_; }
    const rest::Header& Header() const { return header_; }
    const Values& QueryParams() const { return queryParams_; }
    const Values& FormParams() const { return formParams_; }
    const std::map<std::string, std::vector<rest::File>>& Files() const { return files_; }

private:
    struct CustomBody {
        std::optional<std::string> bytes;
        std::shared_ptr<std::istream> stream;
        std::function<std::string()> encode;  // JSON, encoded when building
    };

    Result<std::string> buildMultipart(rest::Header& header) const;
    Status buildCustomBody(HttpRequest& out) const;

    std::string method_;
    std::string rawUrl_;
    rest::Header header_;
    Values queryParams_;
    Values formParams_;
    std::map<std::string, std::vector<rest::File>> files_;
    CustomBody body_;
    std::chrono::milliseconds timeout_{0};
};

inline Request NewRequest(std::string method, std::string rawUrl) {
    return Request(std::move(method), std::move(rawUrl));
}

namespace detail {
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
constexpr bool IsByteVector = std::is_same_v<T, std::vector<char>> || std::is_same_v<T, std::vector<unsigned char>> ||
                              std::is_same_v<T, std::vector<std::byte>>;
}  // namespace detail

template <class T>
Request& Request::Body(T value) & {
    body_ = CustomBody{};
    if constexpr (std::is_same_v<T, std::nullptr_t> || std::is_same_v<T, std::nullopt_t>) {
        return *this;
    } else if constexpr (detail::IsOptional<T>::value) {
        if (value) return Body(std::move(*value));
        return *this;
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        body_.bytes = std::string(std::string_view(value));
    } else if constexpr (detail::IsByteVector<T>) {
        body_.bytes = std::string(reinterpret_cast<const char*>(value.data()), value.size());
    } else if constexpr (std::is_convertible_v<T, std::shared_ptr<std::istream>>) {
        body_.stream = std::move(value);
    } else {
        body_.encode = [held = std::move(value)] { return json::Encode(held); };
    }
    return *this;
}

}  // namespace rest
