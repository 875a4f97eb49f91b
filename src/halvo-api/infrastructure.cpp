#include "halvo-api/infrastructure.h"

#include <algorithm>

namespace api {

void SortByName(MachineTypes& types) {
    // std::string compares through char_traits<char>, which orders bytes as
    // unsigned values, like memcmp.
    std::stable_sort(types.begin(), types.end(),
                     [](const MachineType& a, const MachineType& b) { return a.Name < b.Name; });
}

}  // namespace api
