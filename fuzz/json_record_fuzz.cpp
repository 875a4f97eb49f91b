// The JSON record codec over arbitrary text: parsing and decoding never
// crash, and whatever decodes is written as text that reads back to the same
// record, compact or indented.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "check.h"
#include "sdk/common/json/record.h"

namespace {

struct Detail {
    std::string Code, Description;
};
constexpr auto jsonFields(const Detail*) {
    return json::fields(json::field("code", &Detail::Code), json::field("description", &Detail::Description));
}

struct Item {
    std::string ID;
    std::int32_t Size = 0;
    std::uint32_t Count = 0;
    std::vector<Item> Children;
};
constexpr auto jsonFields(const Item*) {
    return json::fields(json::field("id", &Item::ID), json::field("size", &Item::Size), json::field("count", &Item::Count),
                        json::field("children", &Item::Children, json::omitEmpty));
}

struct Sample {
    std::string Name;
    std::int64_t Total = 0;
    std::uint64_t Bytes = 0;
    bool Paid = false;
    double Ratio = 0;
    std::vector<std::string> Tags;
    std::optional<std::vector<std::string>> Repos;
    std::map<std::string, std::string> Labels;
    std::map<std::string, Item> Items;
    std::vector<Item> List;
    json::Value Extra;
    std::string Secret;
    std::string Note;
    std::optional<Detail> detail;
};
constexpr auto jsonFields(const Sample*) {
    return json::fields(json::field("name", &Sample::Name), json::field("total", &Sample::Total),
                        json::field("bytes", &Sample::Bytes), json::field("isPaid", &Sample::Paid),
                        json::field("ratio", &Sample::Ratio), json::field("tags", &Sample::Tags),
                        json::field("repos", &Sample::Repos), json::field("labels", &Sample::Labels),
                        json::field("items", &Sample::Items), json::field("list", &Sample::List),
                        json::field("extra", &Sample::Extra, json::omitEmpty),
                        json::field("secret", &Sample::Secret, json::notOnWire),
                        json::field("note", &Sample::Note, json::omitEmpty), json::embedded(&Sample::detail));
}

template <class T>
void roundTrip(std::string_view text) {
    for (const json::Trailing trailing : {json::Trailing::Reject, json::Trailing::Ignore}) {
        T value{};
        if (!json::decode(text, value, trailing)) continue;
        const std::string compact = json::encode(value);
        for (const int indent : {0, 2}) {
            T again{};
            FUZZ_CHECK(json::decode(json::encode(value, indent), again), "encoded record decodes");
            FUZZ_CHECK(json::encode(again) == compact, "encoded record reads back the same");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string_view text = fuzzText(data, size);

    if (auto value = json::parse(text)) {
        const std::string once = json::encode(*value);
        auto reread = json::parse(once);
        FUZZ_CHECK(reread.has_value(), "encoded value parses");
        FUZZ_CHECK(json::encode(*reread) == once, "encoded value reads back the same");
    }
    roundTrip<Sample>(text);
    roundTrip<std::vector<Item>>(text);
    roundTrip<std::map<std::string, json::Value>>(text);
    return 0;
}
