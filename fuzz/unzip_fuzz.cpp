// Extraction of arbitrary archive bytes: whatever the archive holds, nothing
// is written outside the destination, no symbolic link is created and
// nothing lies deeper than the limit.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "check.h"
#include "plugin/kubeconfig/unzip.h"

namespace fs = std::filesystem;

namespace {

// Looks at one level only, and the set makes the comparison independent of the order in which the
// directory is read.
std::set<std::string> names(const fs::path& dir) {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir)) found.insert(entry.path().filename().string());
    return found;
}

// Best effort: errors are swallowed, so a failed removal does not end the run. Directories get
// owner permissions first, since an extracted one may otherwise refuse to be listed or emptied.
void removeTree(const fs::path& root) {
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(root, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        // The mode is changed before the increment that enters the directory. Links are skipped
        // because chmod would act on their target.
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) ::chmod(it->path().c_str(), 0700);
    }
    fs::remove_all(root, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    // Two guard levels above the destination catch entries that climb out of it.
    std::string rootTemplate = (fs::temp_directory_path() / "unzip-fuzz-XXXXXX").string();
    // mkdtemp writes the final name over the X's in place, so the path is taken from the string
    // only afterwards.
    FUZZ_CHECK(::mkdtemp(rootTemplate.data()) != nullptr, "temporary directory");
    const fs::path root = rootTemplate;
    const fs::path level = root / "guard" / "level";
    fs::create_directories(level);
    const fs::path archive = level / "archive.zip";
    const fs::path destination = level / "out";
    {
        // The inner scope closes the stream, which flushes the bytes to disk before the archive is
        // opened for extraction.
        std::ofstream file(archive, std::ios::binary);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    (void)kubeconfig::unzip(archive.string(), destination.string());

    const std::set<std::string> guard{"guard"}, levelOnly{"level"};
    // Seen from the destination, an entry "../../../x" would land in root, "../../x" in guard and
    // "../x" in level; these three checks cover one level each.
    FUZZ_CHECK(names(root) == guard, "nothing written beside the guard");
    FUZZ_CHECK(names(root / "guard") == levelOnly, "nothing written two levels up");
    // Both sets are accepted because extraction may stop before the destination exists.
    const std::set<std::string> beside = names(level), archiveOnly{"archive.zip"}, withOut{"archive.zip", "out"};
    FUZZ_CHECK(beside == archiveOnly || beside == withOut, "nothing written beside the destination");
    if (fs::exists(destination)) {
        const kubeconfig::UnzipLimits limits;
        for (auto it = fs::recursive_directory_iterator(destination, fs::directory_options::none);
             it != fs::recursive_directory_iterator(); ++it) {
            FUZZ_CHECK(!it->is_symlink(), "no symbolic link is created");
            FUZZ_CHECK(it->is_directory() || it->is_regular_file(), "only files and directories");
            // Entries directly in the destination have depth 0, so with a limit of 3 the deepest
            // one allowed has depth 2.
            FUZZ_CHECK(static_cast<std::size_t>(it.depth()) < limits.depth, "nothing deeper than the limit");
        }
    }
    removeTree(root);
    return 0;
}
