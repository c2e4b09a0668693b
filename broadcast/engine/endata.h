#pragma once
// One raw input block (a composed frame or a mixed audio block), shared by every encoder
// configuration that receives it and freed with the last reference.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace bcast {

struct endata_t {
    endata_t(uint8_t* bytes, size_t byteCount, int64_t stampMs, bool ownsBytes = true)
        : data(bytes), size(byteCount), stamp(stampMs), owns(ownsBytes) {}
    ~endata_t() {
        if (owns) std::free(data);
    }
    endata_t(const endata_t&) = delete;
    endata_t& operator=(const endata_t&) = delete;

    uint8_t* data;  // allocated with malloc
    size_t size;
    int64_t stamp;  // milliseconds
    bool owns;
};

}  // namespace bcast
