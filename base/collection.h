#pragma once
// The owning collection every list of the capture side is built on (parameters, sources, layers,
// effects, renderers, devices), with the base of its elements.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "base/kv_except.h"

namespace capture {

// Base of every element kept in an ICollection<T>.
template <typename T>
class ICollectable {
public:
    virtual ~ICollectable() = default;
    virtual bool isEqual(const T& other) const = 0;
    virtual void assign(const T& other) = 0;
};

// Owns its elements: remove, clear and destruction delete them. One iteration cursor is shared
// by first/next (and by lookups of derived collections that walk with it): never nest a
// first/next walk over the same collection; code that calls out while iterating uses a
// CollectionRange.
template <typename T>
class ICollection {
public:
    ICollection() = default;
    ICollection(const ICollection&) = delete;
    ICollection& operator=(const ICollection&) = delete;
    ICollection(ICollection&&) = default;
    ICollection& operator=(ICollection&&) = default;
    virtual ~ICollection() = default;

    // Exchanges two elements; ignored when either index is out of range.
    virtual void swap(int32_t a, int32_t b) {
        if (!valid(a) || !valid(b)) return;
        std::swap(items_[static_cast<size_t>(a)], items_[static_cast<size_t>(b)]);
    }

    // The first element (NULL when empty); the cursor moves behind it.
    virtual T* first() {
        cursor_ = 1;
        return items_.empty() ? nullptr : items_.front().get();
    }

    // The element at the cursor, advancing it; NULL with the cursor unchanged at the end.
    virtual T* next() {
        if (cursor_ >= items_.size()) return nullptr;
        return items_[cursor_++].get();
    }

    virtual T* at(int32_t index) { return items_[checked(index)].get(); }
    virtual const T* at(int32_t index) const { return items_[checked(index)].get(); }

    virtual int32_t size() const { return static_cast<int32_t>(items_.size()); }

    // Appends the element and takes ownership of it.
    virtual T* add(T* element) {
        items_.emplace_back(element);
        return element;
    }
    T* add(std::unique_ptr<T> element) { return add(element.release()); }

    // Deletes the element and closes the gap; an out-of-range index is ignored.
    virtual void remove(int32_t index) {
        if (!valid(index)) return;
        items_.erase(items_.begin() + index);
    }

    virtual void clear() { items_.clear(); }

private:
    bool valid(int32_t index) const { return index >= 0 && static_cast<size_t>(index) < items_.size(); }
    size_t checked(int32_t index) const {
        if (!valid(index)) throw CKVExcept("ICollection: trying to access out of bounds element");
        return static_cast<size_t>(index);
    }

    std::vector<std::unique_ptr<T>> items_;
    size_t cursor_ = 0;
};

// A collection with its element count read once: loops index from 0 to that count with `at`,
// so they neither disturb nor depend on the shared cursor.
//   for (T* element : CollectionRange(collection)) ...
template <typename C>
class CollectionRange {
public:
    explicit CollectionRange(C& collection) : collection_(collection), count_(collection.size()) {}

    int32_t count() const { return count_; }

    class iterator {
    public:
        iterator(C& collection, int32_t index) : collection_(&collection), index_(index) {}
        auto* operator*() const { return collection_->at(index_); }
        iterator& operator++() {
            ++index_;
            return *this;
        }
        bool operator==(const iterator& other) const { return index_ == other.index_; }

    private:
        C* collection_;
        int32_t index_;
    };

    iterator begin() const { return iterator(collection_, 0); }
    iterator end() const { return iterator(collection_, count_); }

private:
    C& collection_;
    int32_t count_;
};

}  // namespace capture
