#pragma once

// Questions to the user: free answers converted into the caller's variable,
// numbered choices, yes/no and hidden (password) input.

#include <any>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "sdk/common/error.h"

namespace terminal {

// The error messages a prompt returns for unusable answers.
inline constexpr std::string_view ErrInputEmpty = "input is empty";
inline constexpr std::string_view ErrInputNotNumber = "input is not a number";
inline constexpr std::string_view ErrInputNotFloatNumber = "input is not a floating point number";
inline constexpr std::string_view ErrInputNotBool = "input must be 'y', 'n', 'yes' or 'no'";
inline constexpr std::string_view ErrInputOutOfRange = "input is out of range";
// A read that reached the end of the input.
inline constexpr std::string_view ErrEndOfInput = "EOF";
// A line longer than the options' MaxLength: no more of it is read.
inline constexpr std::string_view ErrInputTooLong = "input has no line end within the length limit";

// Where answers come from: a file descriptor (read unbuffered, so nothing
// beyond the answer is consumed) or a stream. Only a descriptor can be a
// terminal.
class Input {
public:
    explicit Input(int fd) : fd_(fd) {}
    explicit Input(std::istream& stream) : stream_(&stream) {}

    // 1 with a byte, 0 at the end of the input, -1 on a read error.
    int readByte(char& byte);
    bool isTerminal() const;
    int fd() const { return fd_; }

private:
    int fd_ = -1;
    std::istream* stream_ = nullptr;
};

struct PromptOptions {
    bool Required = false;      // an empty answer is not accepted
    bool HideInput = false;     // read without echo
    bool HideDefault = false;   // do not show the current value
    bool NoLoop = false;        // return the error instead of asking again
    std::size_t MaxLength = 0;  // the longest answer read, its line end not counted; 0: no limit
    std::function<Status(std::string_view answer)> ValidateFunc;
};

// The variable that receives an answer; its current value is the default.
// Built from a pointer to a bool, an integer, a floating point number, a
// std::string, or a std::any holding one of those. Anything else (a value
// instead of a pointer, a null pointer, a pointer to another type) is
// accepted here and refused by Resolve with an error naming the type.
class Destination {
public:
    enum class Kind { Invalid, Bool, Signed, Unsigned, Float, Text, Any };

    Destination(std::nullptr_t) : typeName_("nil"), problem_("invalid destination: nil") {}

    template <class T>
    Destination(T* target) : typeName_(concat({"*", typeName<T>()})) {
        if (target == nullptr) {
            problem_ = "invalid destination: nil";
            return;
        }
        bind(target);
        if (kind_ == Kind::Invalid) problem_ = concat({"invalid destination: unknown type ", typeName_});
    }

    template <class T>
        requires(!std::is_pointer_v<std::decay_t<T>> && !std::is_same_v<std::decay_t<T>, Destination> &&
                 !std::is_null_pointer_v<std::decay_t<T>>)
    Destination(const T&)
        : typeName_(typeName<std::decay_t<T>>()), problem_(concat({"invalid destination: non-pointer ", typeName_})) {}

    Kind kind() const { return kind_; }
    // The destination's type as the checks print it ("*string", "int").
    const std::string& type() const { return typeName_; }
    // Empty when the destination can take an answer; otherwise why not.
    std::string check() const;

    // The current value as plain text ("8080", "true", "").
    std::string current() const;
    bool currentBool() const;
    // A bool, or an any holding one.
    bool holdsBool() const;

    // Converts the answer and stores it; an error leaves the value as it was.
    Status set(std::string_view answer) const;

    template <class T>
    static std::string typeName() {
        using U = std::remove_cv_t<T>;
        if constexpr (std::is_same_v<U, bool>) return "bool";
        else if constexpr (std::is_same_v<U, std::string>) return "string";
        else if constexpr (std::is_same_v<U, std::any>) return "any";
        else if constexpr (std::is_same_v<U, float>) return "float32";
        else if constexpr (std::is_same_v<U, double>) return "float64";
        else if constexpr (std::is_integral_v<U>) return concat({std::is_signed_v<U> ? "int" : "uint", std::to_string(8 * sizeof(U))});
        else if constexpr (std::is_pointer_v<U>) return concat({"*", typeName<std::remove_pointer_t<U>>()});
        else if constexpr (std::is_array_v<U>) return concat({"[", std::to_string(std::extent_v<U>), "]", typeName<std::remove_extent_t<U>>()});
        else return "unknown";
    }

private:
    static std::string concat(std::initializer_list<std::string_view> parts) {
        std::string out;
        for (std::string_view part : parts) out.append(part);
        return out;
    }

    template <class T>
    void bind(T* target) {
        using U = std::remove_cv_t<T>;
        if constexpr (std::is_const_v<T>) {
            return;
        } else if constexpr (std::is_same_v<U, bool> || std::is_same_v<U, std::string> || std::is_same_v<U, std::any> ||
                             std::is_same_v<U, float> || std::is_same_v<U, double> ||
                             (std::is_integral_v<U> && !std::is_same_v<U, char> && !std::is_same_v<U, wchar_t> &&
                              !std::is_same_v<U, char8_t> && !std::is_same_v<U, char16_t> &&
                              !std::is_same_v<U, char32_t>)) {
            target_ = target;
            get_ = [](const void* p) { return Value(*static_cast<const U*>(p)); };
            put_ = [](void* p, const Value& v) { *static_cast<U*>(p) = std::get<U>(v); };
            kind_ = kindOf<U>();
        }
    }

public:
    // A value of one of the accepted kinds.
    using Value = std::variant<bool, signed char, short, int, long, long long, unsigned char, unsigned short,
                               unsigned int, unsigned long, unsigned long long, float, double, std::string, std::any>;

private:
    template <class U>
    static constexpr Kind kindOf() {
        if constexpr (std::is_same_v<U, bool>) return Kind::Bool;
        else if constexpr (std::is_same_v<U, std::string>) return Kind::Text;
        else if constexpr (std::is_same_v<U, std::any>) return Kind::Any;
        else if constexpr (std::is_floating_point_v<U>) return Kind::Float;
        else if constexpr (std::is_signed_v<U>) return Kind::Signed;
        else return Kind::Unsigned;
    }

    Kind kind_ = Kind::Invalid;
    std::string typeName_;
    std::string problem_;
    void* target_ = nullptr;
    Value (*get_)(const void*) = nullptr;
    void (*put_)(void*, const Value&) = nullptr;
};

// One question. It keeps no state between Resolve calls but its settings.
class Prompt {
public:
    Prompt(std::string message, std::vector<std::string> choices, PromptOptions options, Input reader,
           std::ostream& writer);

    // Asks until the destination holds a valid answer, or returns the error
    // (end of input, an invalid answer under NoLoop, an unusable destination).
    Status Resolve(const Destination& destination) const;

private:
    Status resolveSingle(const Destination& destination) const;
    Status resolveChoice(const Destination& destination) const;
    Result<std::string> read(std::string_view display) const;
    Result<std::string> readLine() const;
    Result<std::string> readPassword() const;

    std::string message;
    std::vector<std::string> choices;
    PromptOptions options;
    mutable Input Reader;
    std::ostream* Writer;
};

}  // namespace terminal
