#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace json {

// Writes JSON text into a string, compact or indented. Strings are escaped so
// that the text is safe to embed in HTML: <, > and & become \u003c, \u003e,
// \u0026, and U+2028/U+2029 are escaped too; so are all control characters
// (DEL and U+0080 to U+009F too, \u007f), so that the text is safe on a
// terminal. Invalid UTF-8 becomes U+FFFD.
class Writer {
public:
    // indent 0 writes compact text; otherwise members and elements go on
    // their own lines, indented by that many spaces per level.
    explicit Writer(std::string& out, int indent = 0) : out_(out), indent_(indent) {}

    // Record fields marked secret are written as this text instead of their
    // value (for traces and logs).
    void MaskSecrets(std::string_view mask) { secretMask_ = mask; }
    std::optional<std::string_view> SecretMask() const { return secretMask_; }

    void Null();
    void Boolean(bool b);
    void Number(std::int64_t n);
    void Number(std::uint64_t n);
    void Number(double d);
    // A number exactly as another JSON text wrote it (already valid).
    void NumberText(std::string_view text);
    void String(std::string_view s);

    void BeginObject();
    void Key(std::string_view name);
    void EndObject();
    void BeginArray();
    void EndArray();

private:
    void beforeValue();
    void newline(std::size_t depth);
    void close(char c);

    std::string& out_;
    int indent_;
    std::vector<std::size_t> counts_;  // items written in each open container
    bool afterKey_ = false;
    std::optional<std::string_view> secretMask_;
};

void AppendEscaped(std::string& out, std::string_view s);

// A float64 as JSON writes it: plain decimals, exponent form below 1e-6 and
// from 1e21 on, shortest digits that read back the same.
std::string FormatNumber(double d);
// The shortest general form: exponent form when the exponent is below -4 or
// at least 6 (2, 0.5, 1e+06).
std::string FormatGeneral(double d);
// Plain decimal notation, never an exponent, shortest digits (3, 0.5).
std::string FormatPlain(double d);

}  // namespace json
