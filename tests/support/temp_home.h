#pragma once

// Test helpers: a temporary home directory that NUBIRA_HOME points at, and
// file inspection. Header-only, so that nothing of it reaches the product.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace testsupport {

// Sets (or, with nothing, unsets) an environment variable and restores the
// previous state when it goes out of scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_.c_str(), old_->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }

private:
    std::string name_;
    std::optional<std::string> old_;
};

// A fresh directory used as NUBIRA_HOME, with the umask cleared so that file
// modes show exactly what the code asked for. Everything is restored and
// removed afterwards.
class TempHome {
public:
    TempHome() : env_("NUBIRA_HOME", makeDirectory()), oldUmask_(::umask(0)) {}
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;
    ~TempHome() {
        ::umask(oldUmask_);
        std::error_code ec;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(Root(), ec)) {
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        }
        std::filesystem::remove_all(Root(), ec);
    }

    const std::string& Root() const { return root_; }
    std::string Path(const std::string& relative) const { return root_ + "/" + relative; }
    std::string Nubira(const std::string& relative = "") const {
        return relative.empty() ? root_ + "/.nubira" : root_ + "/.nubira/" + relative;
    }

private:
    const std::string& makeDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pelorin-config-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        root_ = pattern;
        return root_;
    }

    std::string root_;
    ScopedEnv env_;
    mode_t oldUmask_;
};

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void WriteText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// For a forked child (a death test) that must meet permission checks, which
// root passes: hands the directory tree to an unprivileged user and becomes
// that user. Does nothing when not running as root.
inline void BecomeUnprivilegedOwnerOf(const std::string& dir) {
    if (::geteuid() != 0) return;
    constexpr uid_t nobody = 65534;
    std::error_code ec;
    if (::chown(dir.c_str(), nobody, nobody) != 0) std::_Exit(90);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, ec)) {
        if (::lchown(entry.path().c_str(), nobody, nobody) != 0) std::_Exit(91);
    }
    // The directory's parents must let the user through.
    if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) std::_Exit(92);
}

// The permission bits of a path, or -1 when it cannot be examined.
inline int ModeOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<int>(st.st_mode & 07777);
}

}  // namespace testsupport
