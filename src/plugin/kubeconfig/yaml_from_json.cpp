/*
 * Turns JSON into YAML in one pass, without building a tree: writeValue pulls values from a JSON
 * cursor and pushes each one as libyaml events through Emitter, which appends the text to a
 * string. Strings and keys go through a check that decides on quotes, while numbers, booleans and
 * null are written plain. Begin must come before the values and End after them. Faults in the JSON
 * are looked for only once the YAML is written, and the output is then dropped.
 */
#include "plugin/kubeconfig/yaml_from_json.h"

#include <algorithm>
#include <array>

#include "plugin/kubeconfig/yaml_library.h"
#include "sdk/common/encoding/lower_case.h"
#include "sdk/common/json/reader.h"

namespace kubeconfig {

namespace {

// libyaml's write handler: `data` is the output string given to emitter_set_output, and 1 reports
// success. The buffer has a length and no terminator.
int appendTo(void* data, unsigned char* buffer, size_t size) {
    static_cast<std::string*>(data)->append(reinterpret_cast<const char*>(buffer), size);
    return 1;
}

// "1e5" and "2E10" are texts to a YAML 1.1 reader: its floats have a dot and
// a signed exponent.
std::string yamlNumber(std::string_view number) {
    // "1e5" splits into "1" and "5" and becomes "1.0e+5"; "2.5E-3" keeps its dot and sign and
    // becomes "2.5e-3". Without an exponent the number is returned as it stands, so long integers
    // lose no digits.
    const std::size_t e = number.find_first_of("eE");
    std::string mantissa(number.substr(0, e));
    if (e == std::string_view::npos) return mantissa;
    if (mantissa.find('.') == std::string::npos) mantissa += ".0";
    std::string_view exponent = number.substr(e + 1);
    std::string sign = "+";
    if (!exponent.empty() && (exponent.front() == '+' || exponent.front() == '-')) {
        sign = exponent.front();
        exponent.remove_prefix(1);
    }
    return mantissa + "e" + sign + std::string(exponent);
}

// Owns one libyaml emitter and hands it events in the order of the calls. A failed initialization
// is remembered, and each writing method then returns false. It cannot be copied, since two copies
// would free the same buffers. The output string must outlive it.
class Emitter {
public:
    Emitter(const YamlLibrary* lib, std::string& out) : lib_(lib) {
        initialized_ = lib_->emitter_initialize(&emitter_) != 0;
        if (!initialized_) return;
        lib_->emitter_set_output(&emitter_, appendTo, &out);
        lib_->emitter_set_unicode(&emitter_, 1);
        // A negative width means no limit, so long texts are not folded over several lines.
        lib_->emitter_set_width(&emitter_, -1);
    }
    ~Emitter() {
        if (initialized_) lib_->emitter_delete(&emitter_);
    }
    Emitter(const Emitter&) = delete;
    Emitter& operator=(const Emitter&) = delete;

    // Each returns false once the emitter has refused an event.
    bool Begin() {
        // The event can live on the stack and is not deleted here: emitter_emit takes over its
        // contents, even when it fails.
        yaml_event_t event;
        if (!ok() || !lib_->stream_start_event_initialize(&event, YAML_UTF8_ENCODING) || !emit(event)) return false;
        // The last argument marks the document's start as implicit, which leaves out the "---"
        // line; End does the same for its end marker.
        return lib_->document_start_event_initialize(&event, nullptr, nullptr, nullptr, 1) && emit(event);
    }
    bool End() {
        yaml_event_t event;
        if (!ok() || !lib_->document_end_event_initialize(&event, 1) || !emit(event)) return false;
        // The stream's end writes out what the emitter holds.
        return lib_->stream_end_event_initialize(&event) && emit(event);
    }
    bool Text(std::string_view text) {
        // With the style left open, libyaml writes the text plain where the syntax allows it and
        // quotes it otherwise: "a: b" becomes 'a: b'. It does not look at what a plain text would
        // mean, so "yes" has to be forced into quotes here.
        const bool quote = ReadAsOtherThanText(text);
        return scalar(text, quote ? YAML_DOUBLE_QUOTED_SCALAR_STYLE : YAML_ANY_SCALAR_STYLE, !quote);
    }
    // Skips the check made in Text, which would put quotes around true, null and numbers and so
    // turn them into strings.
    bool Plain(std::string_view text) { return scalar(text, YAML_PLAIN_SCALAR_STYLE, true); }
    bool BeginSequence() {
        yaml_event_t event;
        return ok() && lib_->sequence_start_event_initialize(&event, nullptr, nullptr, 1, YAML_BLOCK_SEQUENCE_STYLE) &&
               emit(event);
    }
    bool EndSequence() {
        yaml_event_t event;
        return ok() && lib_->sequence_end_event_initialize(&event) && emit(event);
    }
    bool BeginMapping() {
        yaml_event_t event;
        return ok() && lib_->mapping_start_event_initialize(&event, nullptr, nullptr, 1, YAML_BLOCK_MAPPING_STYLE) &&
               emit(event);
    }
    bool EndMapping() {
        yaml_event_t event;
        return ok() && lib_->mapping_end_event_initialize(&event) && emit(event);
    }

    std::string Problem() const {
        // Memory comes first because libyaml sets no problem text for it.
        if (!initialized_ || emitter_.error == YAML_MEMORY_ERROR) return "out of memory";
        if (emitter_.problem) return emitter_.problem;
        // An event libyaml would not build: a text that is not UTF-8.
        return "a text that is not UTF-8";
    }

private:
    bool ok() const { return initialized_; }
    bool emit(yaml_event_t& event) { return lib_->emitter_emit(&emitter_, &event) != 0; }
    bool scalar(std::string_view text, yaml_scalar_style_t style, bool plainImplicit) {
        yaml_event_t event;
        const auto* value = reinterpret_cast<const yaml_char_t*>(text.data());
        // The length is passed along, so the text needs no terminator, and libyaml copies the
        // bytes, so the caller may reuse its buffer. The two flags say that the tag may be left
        // out in plain and in quoted form; the second is always set because no tag is given.
        return ok() &&
               lib_->scalar_event_initialize(&event, nullptr, nullptr, const_cast<yaml_char_t*>(value),
                                             static_cast<int>(text.size()), plainImplicit ? 1 : 0, 1, style) &&
               emit(event);
    }

    const YamlLibrary* lib_;
    yaml_emitter_t emitter_{};
    bool initialized_ = false;
};

// One value at the cursor, members in their order. The text has been
// checked: its depth is bounded, and a bad cursor reads as empty values.
bool writeValue(json::Cursor& c, Emitter& emitter, std::string& scratch) {
    // Recurses once per nested collection. `scratch` can be shared by all levels because a string
    // is emitted before the next one is read.
    switch (c.Peek()) {
        case json::Value::Kind::Object: {
            if (!emitter.BeginMapping()) return false;
            c.BeginObject();
            std::string key;
            while (c.NextKey(key)) {
                // A mapping takes its events as key, value, key, value, so the key goes out before
                // the cursor moves on to its value.
                if (!emitter.Text(key) || !writeValue(c, emitter, scratch)) return false;
            }
            return emitter.EndMapping();
        }
        case json::Value::Kind::Array:
            if (!emitter.BeginSequence()) return false;
            c.BeginArray();
            while (c.NextElement()) {
                if (!writeValue(c, emitter, scratch)) return false;
            }
            return emitter.EndSequence();
        case json::Value::Kind::String:
            c.ReadString(scratch);
            return emitter.Text(scratch);
        case json::Value::Kind::Number:
            return emitter.Plain(yamlNumber(c.ReadNumberText()));
        case json::Value::Kind::Bool:
            return emitter.Plain(c.ReadBool() ? "true" : "false");
        case json::Value::Kind::Null:
            c.ReadNull();
            return emitter.Plain("null");
    }
    return false;
}

}  // namespace

bool ReadAsOtherThanText(std::string_view text) {
    if (text.empty()) return true;
    // Numbers, dates and times, .inf and .nan, and the null "~" all start
    // with one of these, in YAML 1.1 as in 1.2.
    if (std::string_view("0123456789+-.~").find(text.front()) != std::string_view::npos) return true;
    // Booleans and nulls in any letter case (readers differ on which cases
    // count), the merge key and the value key.
    static constexpr std::array<std::string_view, 11> words = {"y",  "n",     "yes", "no",  "true", "false",
                                                                "on", "off",   "null", "=",  "<<"};
    // No word in the list is longer than "false", so longer texts need no lower-case copy. The
    // whole text must match: "No" is quoted, "nullable" is not.
    if (text.size() > 5) return false;
    return std::ranges::find(words, encoding::LowerCase(text)) != words.end();
}

Result<std::string> YAMLFromJSON(std::string_view json) {
    Result<const YamlLibrary*> lib = LoadYamlLibrary();
    if (!lib) return Fail(lib.error().message);
    std::string out;
    Emitter emitter(*lib, out);
    json::Cursor cursor(json);
    std::string scratch;
    // Stops at the first step that fails, so Problem() describes that one.
    if (!emitter.Begin() || !writeValue(cursor, emitter, scratch) || !emitter.End()) {
        return Fail("cannot write YAML: " + emitter.Problem());
    }
    // Catches text after the first value, as in "[1] [2]". A bad cursor has read as empty values
    // until here, so `out` may hold plausible YAML that must not be returned.
    cursor.ExpectEnd();
    if (!cursor.Good()) return Fail(json::SyntaxError(json, json::Trailing::Reject).message);
    return out;
}

}  // namespace kubeconfig
