#pragma once

#include <istream>
#include <string>
#include <string_view>

#include "sdk/common/error.h"

namespace rest {

// Writes a multipart/form-data body into memory, with a fresh random
// boundary.
class MultipartWriter {
public:
    MultipartWriter();

    // "multipart/form-data; boundary=..."
    std::string ContentType() const;

    // A part holding a file: its content is copied from content.
    Status WriteFile(std::string_view field, std::string_view fileName, std::string_view type, std::istream& content);
    // A plain form field.
    void WriteField(std::string_view name, std::string_view value);
    // Writes the closing boundary and hands over the body.
    std::string Close();

private:
    void beginPart();

    std::string boundary_;
    std::string body_;
};

// Backslashes and double quotes escaped for a quoted header parameter.
std::string EscapeQuotes(std::string_view text);

}  // namespace rest
