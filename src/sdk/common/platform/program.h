#pragma once

#include <string>
#include <vector>

namespace platform {

// The program's arguments as UTF-8 text. Windows hands them over as UTF-16,
// so there they are read from the wide command line; elsewhere argv is used
// as it is.
class Arguments {
public:
    Arguments(int argc, char** argv);
    Arguments(const Arguments&) = delete;
    Arguments& operator=(const Arguments&) = delete;

    int Count() const { return count_; }
    const char* const* Values() const { return values_; }

private:
    int count_;
    const char* const* values_;
    std::vector<std::string> storage_;
    std::vector<const char*> pointers_;
};

// Remembers the path the program was started with (argv[0]).
void SetProgramPath(const char* path);
// The last element of that path, e.g. "pelorin-service".
std::string ExecutableName();

}  // namespace platform
