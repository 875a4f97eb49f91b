/*
 * Stores header names with their value lists in a vector that is searched linearly. Each public
 * method first turns the name it is given into canonical form and then compares exact strings
 * through find, which is how lookups ignore letter case. Add and Set search before they append, so
 * a canonical name has at most one entry.
 */
#include "sdk/common/rest/header.h"

#include <algorithm>

namespace rest {

namespace {

bool isTokenByte(unsigned char c) {
    if (c >= '0' && c <= '9') return true;
    // Setting bit 0x20 folds upper case onto lower: 'A' (0x41) becomes 'a' (0x61). Neighbouring
    // bytes stay out, as '[' (0x5B) becomes 0x7B, just past 'z'.
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
    switch (c) {
        case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+':
        case '-': case '.': case '^': case '_': case '`': case '|': case '~':
            return true;
        default:
            return false;
    }
}

}  // namespace

bool IsToken(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return isTokenByte(static_cast<unsigned char>(c));
    });
}

std::string CanonicalHeaderKey(std::string_view name) {
    if (!IsToken(name)) return std::string(name);
    std::string out(name);
    bool upper = true;
    for (char& c : out) {
        if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        else if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        // Recomputed for each byte, so only the byte straight after a hyphen can be raised.
        upper = c == '-';
    }
    return out;
}

const Header::Entry* Header::find(const std::string& canonical) const {
    for (const Entry& e : entries_) {
        if (e.first == canonical) return &e;
    }
    return nullptr;
}

Header::Entry* Header::find(const std::string& canonical) {
    // Casting const away is sound because this overload is only chosen for a non-const Header.
    return const_cast<Entry*>(std::as_const(*this).find(canonical));
}

void Header::Add(std::string_view name, std::string value) {
    std::string key = CanonicalHeaderKey(name);
    if (Entry* e = find(key)) {
        e->second.push_back(std::move(value));
        return;
    }
    entries_.emplace_back(std::move(key), std::vector<std::string>{std::move(value)});
}

void Header::Set(std::string_view name, std::string value) {
    std::string key = CanonicalHeaderKey(name);
    if (Entry* e = find(key)) {
        e->second.assign(1, std::move(value));
        return;
    }
    entries_.emplace_back(std::move(key), std::vector<std::string>{std::move(value)});
}

void Header::Del(std::string_view name) {
    const std::string key = CanonicalHeaderKey(name);
    std::erase_if(entries_, [&](const Entry& e) { return e.first == key; });
}

bool Header::Has(std::string_view name) const { return find(CanonicalHeaderKey(name)) != nullptr; }

std::string Header::Get(std::string_view name) const {
    const Entry* e = find(CanonicalHeaderKey(name));
    return e && !e->second.empty() ? e->second.front() : std::string();
}

const std::vector<std::string>* Header::Values(std::string_view name) const {
    const Entry* e = find(CanonicalHeaderKey(name));
    // The pointer refers into entries_, so a later Add, Set or Del can invalidate it.
    return e ? &e->second : nullptr;
}

}  // namespace rest
