/*
 * Turns the settings gathered by the builder calls into an HttpRequest. The setters here only
 * store; Build checks and encodes, and picks one body source: files first (with the form fields as
 * further parts), then form fields alone, then the custom body. Both form kinds replace
 * Content-Type in the copied header, while a custom body leaves the headers alone. Build is const,
 * but it reads file content from shared streams, so building uses that content up.
 */
#include "sdk/common/rest/request.h"

#include <algorithm>
#include <fstream>

#include "sdk/common/json/reader.h"
#include "sdk/common/rest/multipart.h"

namespace rest {

namespace {

Status checkUrl(const std::string& url) {
    const bool control = std::any_of(url.begin(), url.end(), [](char ch) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and would
        // count as control characters.
        const auto c = static_cast<unsigned char>(ch);
        return c < 0x20 || c == 0x7F;
    });
    if (control) return Fail("parse \"" + url + "\": net/url: invalid control character in URL");
    if (url.starts_with("://") || url.starts_with(':')) return Fail("parse \"" + url + "\": missing protocol scheme");
    return {};
}

// File streams are the closable kind of std::istream.
void closeContent(const std::shared_ptr<std::istream>& content) {
    // The casts give null for other kinds of stream and for a null pointer, so both are left
    // alone.
    if (auto* in = dynamic_cast<std::ifstream*>(content.get())) in->close();
    else if (auto* io = dynamic_cast<std::fstream*>(content.get())) io->close();
}

}  // namespace

Request::Request(std::string method, std::string rawUrl) : method_(std::move(method)), rawUrl_(std::move(rawUrl)) {}

Request& Request::Method(std::string method) & {
    method_ = std::move(method);
    return *this;
}

Request& Request::Add(std::string_view name, std::string value) & {
    header_.Add(name, std::move(value));
    return *this;
}

Request& Request::Set(std::string_view name, std::string value) & {
    header_.Set(name, std::move(value));
    return *this;
}

Request& Request::Query(const std::string& name, std::string value) & {
    queryParams_[name].push_back(std::move(value));
    return *this;
}

Request& Request::Field(const std::string& name, std::string value) & {
    formParams_[name].push_back(std::move(value));
    return *this;
}

Request& Request::File(const std::string& field, rest::File file) & {
    files_[field].push_back(std::move(file));
    return *this;
}

Result<std::string> Request::buildMultipart(rest::Header& header) const {
    MultipartWriter writer;
    Status written;
    for (const auto& [field, list] : files_) {
        for (const rest::File& file : list) {
            // This leaves only the inner loop; the outer one goes on, but after a failure it stops
            // here again for each later field, so no further file is read.
            if (!written) break;
            if (!file.Content) {
                written = Fail("file \"" + file.Name + "\" of form field \"" + field + "\" has no content");
                break;
            }
            written = writer.WriteFile(field, file.Name, file.Type, *file.Content);
        }
    }
    // Closing comes before the error return and includes the files that were not reached, so a
    // failed read or a missing content still closes the others.
    for (const auto& [field, list] : files_) {
        for (const rest::File& file : list) closeContent(file.Content);
    }
    if (!written) return std::unexpected(written.error());
    for (const auto& [name, values] : formParams_) {
        for (const std::string& value : values) writer.WriteField(name, value);
    }
    header.Set("Content-Type", writer.ContentType());
    return writer.Close();
}

Status Request::buildCustomBody(HttpRequest& out) const {
    // Body resets all three members before it sets one, so at most one branch applies; with none
    // set the body stays empty.
    if (body_.bytes) {
        out.Body = *body_.bytes;
    } else if (body_.stream) {
        out.BodyStream = body_.stream;
    } else if (body_.encode) {
        std::string encoded = body_.encode();
        // The encoder writes every value it is given; only numbers that JSON
        // cannot represent come out as invalid text.
        if (auto valid = json::Validate(encoded, json::Trailing::Reject); !valid) {
            return Fail("Invalid JSON request: json: unsupported value: NaN or infinite number");
        }
        out.Body = std::move(encoded);
    }
    return {};
}

Result<HttpRequest> Request::Build() const {
    HttpRequest out;
    out.Method = method_;
    out.Header = header_;
    out.Timeout = timeout_;

    // Without added parameters the URL passes through byte for byte, as merging would sort and
    // re-encode its query. An empty URL stays empty too; merging would make it a bare "?a=1".
    if (rawUrl_.empty() || queryParams_.empty()) {
        out.URL = rawUrl_;
    } else {
        // This check must come before the merge: QueryEscape would turn a control character in the
        // query into %XX and hide it from the check at the end.
        if (auto ok = checkUrl(rawUrl_); !ok) return std::unexpected(ok.error());
        out.URL = MergeQuery(rawUrl_, queryParams_);
    }

    const bool hasFiles = std::any_of(files_.begin(), files_.end(), [](const auto& f) { return !f.second.empty(); });
    if (hasFiles) {
        auto body = buildMultipart(out.Header);
        if (!body) return std::unexpected(body.error());
        out.Body = std::move(*body);
    } else if (!formParams_.empty()) {
        out.Header.Set("Content-Type", "application/x-www-form-urlencoded");
        out.Body = EncodeValues(formParams_);
    } else if (auto ok = buildCustomBody(out); !ok) {
        return std::unexpected(ok.error());
    }

    // These checks come after the body is built, so a body error is reported ahead of an invalid
    // method, and file streams have already been read and closed.
    if (!IsToken(out.Method)) return Fail("net/http: invalid method \"" + out.Method + "\"");
    if (auto ok = checkUrl(out.URL); !ok) return std::unexpected(ok.error());
    return out;
}

}  // namespace rest
