#pragma once

// Lowercase hexadecimal digits kept two to a byte, the first digit in the
// high half; an odd last digit has a zero beside it.

#include <cstddef>
#include <string_view>

namespace encoding {

// Writes the digits packed, (digits.size() + 1) / 2 bytes, and returns their
// end; null, having written some of them, when one of the digits is not a
// lowercase hexadecimal digit.
char* PackHex(char* out, std::string_view digits);

// Writes count digits from the (count + 1) / 2 bytes at packed and returns
// the end of the bytes read.
const char* UnpackHex(const char* packed, std::size_t count, char* digits);

}  // namespace encoding
