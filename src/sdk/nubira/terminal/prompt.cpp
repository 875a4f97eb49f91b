#include "sdk/nubira/terminal/prompt.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <cstring>
#include <typeinfo>
#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#endif

#include "sdk/common/encoding/integers.h"
#include "sdk/common/encoding/lower_case.h"
#include "sdk/common/platform/terminal.h"
#include "sdk/nubira/terminal/color.h"

namespace terminal {

namespace {

using Value = Destination::Value;

std::unexpected<Error> failWith(std::string_view message) { return fail(std::string(message)); }

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trimSpace(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

template <class F>
bool parseFloat(std::string_view text, F& value) {
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    if (text.empty() || text[0] == '+') return false;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// A floating point number in its shortest general form: decimals, or
// exponent form when the exponent is below -4 or at least 6 (0.5, 123456,
// 1e+06, 1e-05). Computed in the number's own width, so 0.1f reads 0.1.
template <class F>
std::string formatFloat(F value) {
    char buffer[64];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view scientific(buffer, static_cast<std::size_t>(r.ptr - buffer));
    const std::size_t e = scientific.find('e');
    if (e == std::string_view::npos) return std::string(scientific);  // inf, nan
    int exponent = 0;
    std::from_chars(scientific.data() + e + 1 + (scientific[e + 1] == '+' ? 1 : 0), scientific.data() + scientific.size(),
                    exponent);
    if (exponent < -4 || exponent >= 6) return std::string(scientific);
    r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, r.ptr);
}

std::string readableName(const std::type_info& type) {
#if __has_include(<cxxabi.h>)
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    if (status == 0 && name != nullptr) {
        std::string readable(name);
        std::free(name);
        return readable;
    }
#endif
    return type.name();
}

// The value an any holds, when it is of an accepted kind.
std::optional<Value> heldValue(const std::any& slot) {
    std::optional<Value> found;
    const auto tryType = [&]<class T>(T*) {
        if (!found && slot.type() == typeid(T)) found = Value(std::any_cast<T>(slot));
    };
    tryType(static_cast<bool*>(nullptr));
    tryType(static_cast<signed char*>(nullptr));
    tryType(static_cast<short*>(nullptr));
    tryType(static_cast<int*>(nullptr));
    tryType(static_cast<long*>(nullptr));
    tryType(static_cast<long long*>(nullptr));
    tryType(static_cast<unsigned char*>(nullptr));
    tryType(static_cast<unsigned short*>(nullptr));
    tryType(static_cast<unsigned int*>(nullptr));
    tryType(static_cast<unsigned long*>(nullptr));
    tryType(static_cast<unsigned long long*>(nullptr));
    tryType(static_cast<float*>(nullptr));
    tryType(static_cast<double*>(nullptr));
    tryType(static_cast<std::string*>(nullptr));
    return found;
}

std::string display(const Value& value) {
    return std::visit(
        []<class T>(const T& v) -> std::string {
            if constexpr (std::is_same_v<T, bool>) return v ? "true" : "false";
            else if constexpr (std::is_same_v<T, std::string>) return v;
            else if constexpr (std::is_same_v<T, std::any>) {
                const auto held = heldValue(v);
                return held ? display(*held) : std::string();
            } else if constexpr (std::is_floating_point_v<T>) return formatFloat(v);
            else return std::to_string(v);
        },
        value);
}

// The answer converted into a value of the same kind as `like`.
Result<Value> convert(const Value& like, std::string_view answer) {
    return std::visit(
        [&]<class T>(const T&) -> Result<Value> {
            if constexpr (std::is_same_v<T, bool>) {
                const std::string word = encoding::LowerCase(answer);
                if (word == "y" || word == "yes") return Value(true);
                if (word == "n" || word == "no") return Value(false);
                return failWith(ErrInputNotBool);
            } else if constexpr (std::is_same_v<T, std::string>) {
                return Value(std::string(answer));
            } else if constexpr (std::is_same_v<T, std::any>) {
                return failWith("unsupported");  // an any inside an any is never bound
            } else if constexpr (std::is_floating_point_v<T>) {
                double parsed = 0;
                if (!parseFloat(answer, parsed)) return failWith(ErrInputNotFloatNumber);
                return Value(static_cast<T>(parsed));
            } else if constexpr (std::is_signed_v<T>) {
                const auto parsed = encoding::ParseInteger<std::int64_t>(answer, {.minusAfterPlus = true});
                if (!parsed) return failWith(ErrInputNotNumber);
                return Value(static_cast<T>(*parsed));
            } else {
                const auto parsed = encoding::ParseInteger<std::uint64_t>(answer);
                if (!parsed) return failWith(ErrInputNotNumber);
                return Value(static_cast<T>(*parsed));
            }
        },
        like);
}

}  // namespace

int Input::readByte(char& byte) {
    if (fd_ >= 0) return platform::readByte(fd_, byte);
    if (stream_ == nullptr) return 0;
    const int c = stream_->get();
    if (c != std::char_traits<char>::eof()) {
        byte = static_cast<char>(c);
        return 1;
    }
    return stream_->bad() ? -1 : 0;
}

bool Input::isTerminal() const { return fd_ >= 0 && platform::isTerminal(fd_); }

std::string Destination::check() const {
    if (!problem_.empty()) return problem_;
    if (kind_ != Kind::Any) return {};
    const Value value = get_(target_);
    const auto& slot = std::get<std::any>(value);
    if (heldValue(slot)) return {};
    const std::string held = slot.has_value() ? readableName(slot.type()) : "nil";
    return "invalid destination: pointer to an interface of an unknown type " + held;
}

std::string Destination::current() const { return target_ == nullptr ? std::string() : display(get_(target_)); }

bool Destination::holdsBool() const {
    if (target_ == nullptr) return false;
    if (kind_ == Kind::Bool) return true;
    if (kind_ != Kind::Any) return false;
    const Value value = get_(target_);
    return std::get<std::any>(value).type() == typeid(bool);
}

bool Destination::currentBool() const {
    if (target_ == nullptr) return false;
    const Value value = get_(target_);
    if (const bool* b = std::get_if<bool>(&value)) return *b;
    if (const std::any* slot = std::get_if<std::any>(&value)) {
        if (slot->type() == typeid(bool)) return std::any_cast<bool>(*slot);
    }
    return false;
}

Status Destination::set(std::string_view answer) const {
    const Value value = get_(target_);
    if (const std::any* slot = std::get_if<std::any>(&value)) {
        const auto held = heldValue(*slot);
        if (!held) return fail(check());
        auto converted = convert(*held, answer);
        if (!converted) return std::unexpected(converted.error());
        put_(target_, Value(std::visit([](const auto& v) { return std::any(v); }, *converted)));
        return {};
    }
    auto converted = convert(value, answer);
    if (!converted) return std::unexpected(converted.error());
    put_(target_, *converted);
    return {};
}

Prompt::Prompt(std::string message, std::vector<std::string> choices, PromptOptions options, Input reader,
               std::ostream& writer)
    : message(std::move(message)),
      choices(std::move(choices)),
      options(std::move(options)),
      Reader(reader),
      Writer(&writer) {}

Status Prompt::Resolve(const Destination& destination) const {
    return choices.empty() ? resolveSingle(destination) : resolveChoice(destination);
}

Result<std::string> Prompt::read(std::string_view display) const {
    std::string shown(display);
    shown += PromptColor(">");
    shown += ' ';
    *Writer << shown;
    Writer->flush();

    const bool terminal = Reader.isTerminal();
    Result<std::string> answer;
    if (options.HideInput && terminal) {
        platform::HiddenInput hidden(Reader.fd());
        answer = readPassword();
    } else {
        answer = readLine();
    }
    if (options.HideInput) {
        *Writer << '\n';
    } else if (!terminal && answer) {
        *Writer << *answer << '\n';
    }
    Writer->flush();
    return answer;
}

Result<std::string> Prompt::readLine() const {
    std::string line;
    char byte = 0;
    for (;;) {
        const int n = Reader.readByte(byte);
        if (n == 0) return failWith(ErrEndOfInput);
        if (n < 0) return fail("read error: " + std::string(std::strerror(errno)));
        if (byte == '\n') break;
        if (options.MaxLength > 0 && line.size() == options.MaxLength) return failWith(ErrInputTooLong);
        line += byte;
    }
    return std::string(trimSpace(line));
}

Result<std::string> Prompt::readPassword() const {
    std::string line;
    char byte = 0;
    for (;;) {
        const int n = Reader.readByte(byte);
        if (n == 0) return failWith(ErrEndOfInput);
        if (n < 0) return fail("read error: " + std::string(std::strerror(errno)));
        if (byte == '\n') break;
        if (options.MaxLength > 0 && line.size() == options.MaxLength) return failWith(ErrInputTooLong);
        line += byte;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

Status Prompt::resolveSingle(const Destination& destination) const {
    if (const std::string problem = destination.check(); !problem.empty()) {
        return fail(message + " (" + problem + ")");
    }

    std::string display = message;
    if (!options.HideDefault) {
        if (destination.holdsBool()) {
            if (options.Required) display += " [y/n]";
            else display += destination.currentBool() ? " [Y/n]" : " [y/N]";
        } else if (!options.Required) {
            display += " (" + destination.current() + ")";
        }
    }

    for (;;) {
        auto answer = read(display);
        if (!answer) return std::unexpected(answer.error());
        if (!answer->empty()) {
            Status status = options.ValidateFunc ? options.ValidateFunc(*answer) : Status();
            if (status) status = destination.set(*answer);
            if (status) return {};
            if (options.NoLoop) return status;
            *Writer << FailureColor("Invalid input: " + status.error().message) << '\n';
            continue;
        }
        if (!options.Required) return {};
        if (options.NoLoop) return failWith(ErrInputEmpty);
        *Writer << FailureColor("Enter a value.") << '\n';
    }
}

Status Prompt::resolveChoice(const Destination& destination) const {
    if (destination.kind() != Destination::Kind::Text || !destination.check().empty()) {
        return fail(message + " (unsupported destination type: " + destination.type() + ")");
    }

    const std::string current = destination.current();
    std::size_t defaultNumber = 0;
    std::string display = message;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        display += '\n';
        display += std::to_string(i + 1);
        display += ". ";
        display += choices[i];
        if (choices[i] == current) defaultNumber = i + 1;
    }
    display += "\nEnter a number";
    if (!options.HideDefault && !options.Required) {
        display += " (";
        if (defaultNumber != 0) display += std::to_string(defaultNumber);
        display += ')';
    }

    for (;;) {
        auto answer = read(display);
        if (!answer) return std::unexpected(answer.error());
        if (answer->empty()) {
            if (!options.Required) return {};
            if (options.NoLoop) return failWith(ErrInputEmpty);
            *Writer << FailureColor("Enter a number.") << '\n';
            continue;
        }
        const auto number = encoding::ParseInteger<std::int64_t>(*answer, {.minusAfterPlus = true});
        std::string_view problem;
        if (!number) problem = ErrInputNotNumber;
        else if (*number < 1 || static_cast<std::uint64_t>(*number) > choices.size()) problem = ErrInputOutOfRange;
        if (problem.empty()) {
            (void)destination.set(choices[static_cast<std::size_t>(*number - 1)]);
            return {};
        }
        if (options.NoLoop) return failWith(problem);
        *Writer << FailureColor("Invalid selection: " + std::string(problem)) << '\n';
    }
}

}  // namespace terminal
