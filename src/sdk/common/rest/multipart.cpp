/*
 * Builds a multipart body by appending to one string: a part is a delimiter line made from the
 * boundary, its headers, a blank line and the content. ContentType announces that same boundary,
 * so header and body must come from the same writer. Close ends the body and moves it out, so it
 * comes last.
 */
#include "sdk/common/rest/multipart.h"

#include <random>

namespace rest {

namespace {

std::string randomBoundary() {
    static constexpr char hex[] = "0123456789abcdef";
    std::random_device device;
    std::string out;
    // 15 words times 4 hex digits, from the low 16 bits of each word, give 60 characters.
    out.reserve(60);
    for (int i = 0; i < 15; ++i) {
        const unsigned word = device();
        for (int k = 0; k < 4; ++k) out += hex[(word >> (k * 4)) & 0xF];
    }
    return out;
}

}  // namespace

std::string EscapeQuotes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out;
}

MultipartWriter::MultipartWriter() : boundary_(randomBoundary()) {}

std::string MultipartWriter::ContentType() const { return "multipart/form-data; boundary=" + boundary_; }

void MultipartWriter::beginPart() {
    // This line break belongs to the delimiter, not to the preceding content; the first part has
    // nothing to end.
    if (!body_.empty()) body_ += "\r\n";
    body_ += "--";
    body_ += boundary_;
    body_ += "\r\n";
}

Status MultipartWriter::WriteFile(std::string_view field, std::string_view fileName, std::string_view type,
                                  std::istream& content) {
    beginPart();
    body_ += "Content-Disposition: form-data; name=\"" + EscapeQuotes(field) + "\"; filename=\"" +
             EscapeQuotes(fileName) + "\"\r\n";
    body_ += "Content-Type: ";
    body_ += type.empty() ? std::string_view("application/octet-stream") : type;
    body_ += "\r\n\r\n";
    char buffer[16384];
    while (content) {
        content.read(buffer, sizeof buffer);
        if (content.bad()) return Fail("cannot read the content of file \"" + std::string(fileName) + "\"");
        // A short last read sets the fail state, yet gcount still counts its bytes, so they are
        // appended before the loop tests the stream.
        body_.append(buffer, static_cast<std::size_t>(content.gcount()));
    }
    return {};
}

void MultipartWriter::WriteField(std::string_view name, std::string_view value) {
    beginPart();
    body_ += "Content-Disposition: form-data; name=\"" + EscapeQuotes(name) + "\"\r\n\r\n";
    body_ += value;
}

std::string MultipartWriter::Close() {
    if (!body_.empty()) body_ += "\r\n";
    body_ += "--" + boundary_ + "--\r\n";
    return std::move(body_);
}

}  // namespace rest
