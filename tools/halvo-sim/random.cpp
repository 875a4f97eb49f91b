/*
 * Random text and numbers come from one shared engine, seeded on first use; SecureRandomBytes asks
 * OpenSSL instead.
 */
#include "random.h"

#include <openssl/rand.h>

#include <mutex>
#include <random>
#include <stdexcept>

namespace sim {

namespace {
std::mutex generatorMutex;
// Callers hold generatorMutex for as long as they draw, since each draw changes the engine's
// state.
std::mt19937_64& generator() {
    static std::mt19937_64 engine{std::random_device{}()};
    return engine;
}
}  // namespace

std::string RandomHex(size_t length) {
    static constexpr char digits[] = "0123456789abcdef";
    std::lock_guard lock(generatorMutex);
    std::string out(length, '0');
    for (char& c : out) c = digits[generator()() & 15];
    return out;
}

uint64_t RandomNumber(uint64_t below) {
    std::lock_guard lock(generatorMutex);
    // A bound of 0 gives 0, as a remainder by zero is undefined.
    return below == 0 ? 0 : generator()() % below;
}

std::string SecureRandomBytes(size_t count) {
    std::string bytes(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1)
        throw std::runtime_error("no random source available");
    return bytes;
}

}  // namespace sim
