#pragma once

// Reading JSON documents in whole-process tests: a member by its path of
// keys, and its text.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "sdk/common/json/reader.h"

namespace e2e {

inline json::Value ParseJson(const std::string& text) {
    auto value = json::Parse(text);
    EXPECT_TRUE(value) << "not JSON: " << text;
    return value ? *value : json::Value();
}

// The member at a path of keys, or null.
inline json::Value Member(const json::Value& value, std::initializer_list<const char*> path) {
    json::Value current = value;
    for (const char* key : path) {
        if (!current.IsObject() || !current.AsObject().contains(key)) return {};
        json::Value next = current.AsObject().at(key);
        current = std::move(next);
    }
    return current;
}

// The text at a path of keys; "" when there is no text there.
inline std::string Text(const json::Value& value, std::initializer_list<const char*> path) {
    json::Value found = Member(value, path);
    return found.IsString() ? found.AsString() : "";
}

}  // namespace e2e
