#pragma once
// One raw input block (a composed frame or a mixed audio block), shared by every encoder
// configuration that receives it and freed with the last reference.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace bcast {

struct endata_t {
    endata_t(uint8_t* bytes, size_t byteCount, int64_t stampMs, bool ownsBytes = true)
        : data(bytes), size(byteCount), stamp(stampMs), owns(ownsBytes) {}
    // Borrows a frame its owner replaces rather than changes while anyone holds it: every block
    // made from it reads the same bytes, which nobody writes.
    endata_t(std::shared_ptr<const std::vector<uint8_t>> frame, int64_t stampMs)
        : data(const_cast<uint8_t*>(frame->data())), size(frame->size()), stamp(stampMs), owns(false),
          borrowed(std::move(frame)) {}
    ~endata_t() {
        if (owns) std::free(data);
    }
    endata_t(const endata_t&) = delete;
    endata_t& operator=(const endata_t&) = delete;

    // A picture made from the block under this key (an encoder's input format): made by `make`
    // for the first encoder that asks, shared with every later one; null when make gives none.
    std::shared_ptr<const void> Derived(int64_t key, const std::function<std::shared_ptr<const void>()>& make) {
        std::lock_guard<std::mutex> lock(derivedLock_);
        for (const auto& [k, value] : derived_)
            if (k == key) return value;
        std::shared_ptr<const void> value = make();
        if (value) derived_.emplace_back(key, value);
        return value;
    }

    uint8_t* data;  // allocated with malloc, or borrowed (read only)
    size_t size;
    int64_t stamp;  // milliseconds
    bool owns;
    std::shared_ptr<const std::vector<uint8_t>> borrowed;

private:
    std::mutex derivedLock_;
    std::vector<std::pair<int64_t, std::shared_ptr<const void>>> derived_;
};

}  // namespace bcast
