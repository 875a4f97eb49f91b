#include "sdk/common/encoding/packed_hex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Lowercase hexadecimal digits of every length up to several blocks of
// sixteen pack into half as many bytes and come back the same.
TEST(PackedHex, DigitsOfEveryLengthComeBack) {
    std::string digits;
    for (int length = 0; length <= 70; ++length) {
        SCOPED_TRACE(length);
        std::vector<char> packed(40, '\0');
        char* const end = encoding::PackHex(packed.data(), digits);
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(end - packed.data(), (length + 1) / 2);
        std::string back(digits.size(), '?');
        EXPECT_EQ(encoding::UnpackHex(packed.data(), back.size(), back.data()), end);
        EXPECT_EQ(back, digits);
        digits += "0123456789abcdef"[(length * 7) % 16];
    }
}

// A byte that is not a lowercase hexadecimal digit, at any place of a text of
// any length, is refused: the neighbours of the digit ranges, capitals,
// control characters, bytes above 0x7F.
TEST(PackedHex, RefusesAnyOtherByteAnywhere) {
    const char others[] = {'/', ':', '`', 'g', 'A', 'F', 'G', '\0', ' ', '\x7f', '\x80', '\xb0', '\xe1', '\xff'};
    for (std::size_t length = 1; length <= 40; ++length) {
        for (std::size_t at = 0; at < length; ++at) {
            for (char other : others) {
                std::string text(length, 'a');
                for (std::size_t i = 0; i < length; ++i) text[i] = "fedcba9876543210"[i % 16];
                text[at] = other;
                std::vector<char> packed(24);
                EXPECT_EQ(encoding::PackHex(packed.data(), text), nullptr)
                    << "length " << length << ", byte " << +static_cast<unsigned char>(other) << " at " << at;
            }
        }
    }
}

}  // namespace
