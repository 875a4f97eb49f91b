#pragma once

// Reading JSON documents in whole-process tests: a member by its path of
// keys, and its text.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "sdk/common/json/reader.h"

namespace e2e {

inline json::Value parseJson(const std::string& text) {
    auto value = json::parse(text);
    EXPECT_TRUE(value) << "not JSON: " << text;
    return value ? *value : json::Value();
}

// The member at a path of keys, or null.
inline json::Value member(const json::Value& value, std::initializer_list<const char*> path) {
    json::Value current = value;
    for (const char* key : path) {
        if (!current.isObject() || !current.asObject().contains(key)) return {};
        json::Value next = current.asObject().at(key);
        current = std::move(next);
    }
    return current;
}

// The text at a path of keys; "" when there is no text there.
inline std::string text(const json::Value& value, std::initializer_list<const char*> path) {
    json::Value found = member(value, path);
    return found.isString() ? found.asString() : "";
}

}  // namespace e2e
