/*
 * Keeps keys and values as heap copies owned by their Pair, which frees both when destroyed. A
 * value is written by handing the slot returned by Set to AssignCString, which releases the old
 * text first.
 */
#include "base/str_dict.h"

#include <cstring>

void AssignCString(char*& owned, const char* source) {
    if (owned == source) return;
    FreeCString(owned);
    if (!source) return;
    size_t n = std::strlen(source) + 1;
    owned = new char[n];
    std::memcpy(owned, source, n);
}

void FreeCString(char*& owned) {
    delete[] owned;
    owned = nullptr;
}

CStrDict::Pair::~Pair() {
    FreeCString(key);
    FreeCString(value);
}

CStrDict::CStrDict(const CStrDict& other) {
    for (const auto& pair : other.pairs_) AssignCString(Set(pair->key), pair->value);
}

CStrDict& CStrDict::operator=(const CStrDict& other) {
    // The full copy is built before the move replaces anything, so a failed allocation leaves this
    // dictionary unchanged.
    if (this != &other) *this = CStrDict(other);
    return *this;
}

char*& CStrDict::Set(const char* key) {
    if (key) {
        for (auto& pair : pairs_)
            if (pair->key && std::strcmp(pair->key, key) == 0) return pair->value;
    }
    if (pairs_.size() == capacity_) {
        capacity_ += kGrowth;
        pairs_.reserve(capacity_);
    }
    // Each pair has its own heap block, so slots handed out earlier survive a reallocation of the
    // vector.
    auto pair = std::make_unique<Pair>();
    AssignCString(pair->key, key);
    pairs_.push_back(std::move(pair));
    return pairs_.back()->value;
}
