/*
 * Checks the embedded translation files and the errors for damaged ones. The first tests go
 * through the real table; the last corrupts copies of its first file and passes them to Asset in a
 * table of its own, so the embedded data stays untouched.
 */
#include "plugin/i18n/asset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace i18n {
namespace {

TEST(Asset, FindsEveryTranslationFileWithEitherSeparator) {
    // Ten files, one for each entry of SupportedLocales.
    ASSERT_EQ(EmbeddedFiles().size(), 10u);
    for (const EmbeddedFile& file : EmbeddedFiles()) {
        SCOPED_TRACE(file.path);
        Result<std::string> bytes = Asset(file.path);
        ASSERT_TRUE(bytes) << bytes.error().message;
        EXPECT_TRUE(bytes->starts_with("[\n  {\n    \"id\": "));

        std::string windowsPath(file.path);
        std::replace(windowsPath.begin(), windowsPath.end(), '/', '\\');
        Result<std::string> viaBackslashes = Asset(windowsPath);
        ASSERT_TRUE(viaBackslashes) << viaBackslashes.error().message;
        EXPECT_EQ(*viaBackslashes, *bytes);
    }
}

TEST(Asset, UnknownPathIsNotFound) {
    Result<std::string> bytes = Asset("plugin\\i18n\\resources\\ja_JP.all.json");
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error().message, "Asset plugin/i18n/resources/ja_JP.all.json not found");
}

TEST(Asset, ReportsDamagedContent) {
    std::span<const unsigned char> good = EmbeddedFiles()[0].gzipped;
    // Cut in half, the data has a valid header but no end, so inflate runs out of input and Run
    // reports "unexpected EOF".
    std::vector<unsigned char> truncated(good.begin(), good.begin() + good.size() / 2);
    std::vector<unsigned char> notGzip = {'[', ']'};
    std::vector<unsigned char> badChecksum(good.begin(), good.end());
    // The trailer is the CRC-32 and then the size, four bytes each, so the CRC starts 8 bytes from
    // the end. XOR with 0xff changes the byte whatever its value.
    badChecksum[badChecksum.size() - 8] ^= 0xff;  // first byte of the CRC-32 in the trailer

    struct Case {
        const char* name;
        std::span<const unsigned char> bytes;
        const char* wantError;
    };
    const Case cases[] = {
        {"truncated", truncated, "unexpected EOF"},
        {"not gzip", notGzip, "gzip: incorrect header check"},
        {"checksum", badChecksum, "gzip: incorrect data check"},
        {"empty", {}, "EOF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table has slashes and the lookup backslashes, so the expected message also shows
        // that errors carry the slash form.
        const EmbeddedFile files[] = {{"plugin/i18n/resources/x.all.json", c.bytes}};
        Result<std::string> bytes = Asset("plugin\\i18n\\resources\\x.all.json", files);
        ASSERT_FALSE(bytes);
        EXPECT_EQ(bytes.error().message,
                  std::string("Asset plugin/i18n/resources/x.all.json can't read by error: "
                              "Read \"plugin/i18n/resources/x.all.json\": ") +
                      c.wantError);
    }
}

}  // namespace
}  // namespace i18n
