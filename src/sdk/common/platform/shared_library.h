#pragma once

// Libraries used by only some commands are opened on their first use, so that
// start-up never pays for loading them. Where a build links such a library
// into the program instead (the Windows build does), opening it finds the
// linked-in functions under the same names.

#include <expected>
#include <string>
#include <string_view>

namespace platform {

class SharedLibrary {
public:
    // Opens the library (once per name; it stays loaded for the rest of the
    // process). The error is the loader's reason.
    static std::expected<SharedLibrary, std::string> Open(const std::string& name);

    // The function's address, or null when the library has none by that name.
    void* Symbol(const char* name) const;

    // Fills `target` with the named function; false when it is missing.
    template <class F>
    bool Resolve(const char* name, F& target) const {
        void* address = Symbol(name);
        target = reinterpret_cast<F>(address);
        return address != nullptr;
    }

private:
    explicit SharedLibrary(void* handle) : handle_(handle) {}
    void* handle_;
};

// Opens the library `name` and fills a table of its functions: fill(table,
// resolve) calls resolve(symbol, member) for each. The error says that `what`
// (for instance "the zip library") could not be loaded, and why: the loader's
// reason or the first function missing.
template <class Table, class Fill>
std::expected<Table, std::string> LoadFunctions(const std::string& name, std::string_view what, Fill fill) {
    const std::string failure = "cannot load " + std::string(what) + " " + name + ": ";
    const auto library = SharedLibrary::Open(name);
    if (!library) return std::unexpected(failure + library.error());
    Table table{};
    const char* missing = nullptr;
    fill(table, [&](const char* symbol, auto& target) {
        if (!missing && !library->Resolve(symbol, target)) missing = symbol;
    });
    if (missing) return std::unexpected(failure + "it has no " + missing);
    return table;
}

// The file names under which this system's build finds the libraries.
extern const char* const CurlLibraryName;
extern const char* const ZipLibraryName;
extern const char* const YamlLibraryName;

}  // namespace platform
