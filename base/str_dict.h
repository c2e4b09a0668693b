#pragma once
// A small ordered dictionary of owned zero-terminated UTF-8 texts (encoder option dictionaries).
#include <cstddef>
#include <memory>
#include <vector>

// Frees the owned text, then stores a copy of the source (nothing for NULL). Assigning a text to
// itself does nothing.
void AssignCString(char*& owned, const char* source);
// Frees the owned text and sets it to NULL.
void FreeCString(char*& owned);

class CStrDict {
public:
    struct Pair {
        Pair() = default;
        Pair(const Pair&) = delete;
        Pair& operator=(const Pair&) = delete;
        ~Pair();
        char* key = nullptr;
        char* value = nullptr;
    };

    static constexpr size_t kGrowth = 10;

    CStrDict() = default;
    // A copy holds copies of the pairs in their order and grows from the pair count, as if each
    // pair had been set into an empty dictionary.
    CStrDict(const CStrDict& other);
    CStrDict& operator=(const CStrDict& other);
    CStrDict(CStrDict&&) = default;
    CStrDict& operator=(CStrDict&&) = default;

    // The value slot of the key: the first pair whose key is byte for byte equal, else a new
    // pair appended with a copy of the key and a NULL value. A NULL key matches nothing and
    // appends a pair with a NULL key. The slot stays valid while the dictionary lives.
    char*& Set(const char* key);

    size_t Count() const { return pairs_.size(); }
    // Grows by kGrowth entries whenever it is full.
    size_t Capacity() const { return capacity_; }
    const Pair& At(size_t index) const { return *pairs_.at(index); }

private:
    std::vector<std::unique_ptr<Pair>> pairs_;
    size_t capacity_ = 0;
};
