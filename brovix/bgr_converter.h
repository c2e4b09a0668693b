#pragma once
// Turns painted BGRA pictures into packed 24-bit BGR for kestrava when it asks for that format
// (image format 0), with libswscale's bicubic filter. The scaler is made for one picture size
// and kept until Reset (each applied "Update") or until a picture of another size comes, so
// that it never reads a picture with a context made for a larger one.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

struct SwsContext;

namespace brovix {

class BgrConverter {
public:
    BgrConverter() = default;
    ~BgrConverter();
    BgrConverter(const BgrConverter&) = delete;
    BgrConverter& operator=(const BgrConverter&) = delete;

    // Any thread: the next picture makes the scaler anew.
    void Reset() { ready_.store(false); }
    // Converts width x height BGRA pixels (row stride width x 4) and hands the BGR bytes
    // (width x height x 3) to `use` while they are valid. False, without calling `use`, for an
    // empty size or when no scaler can be made for it.
    bool Convert(const uint8_t* bgra, int width, int height, const std::function<void(const uint8_t*, size_t)>& use);

    // How many scalers were made so far.
    int contextsMade() const { return contextsMade_.load(); }

private:
    bool Prepare(int width, int height);  // under lock_
    void Free();                          // under lock_

    std::atomic<bool> ready_{false};
    std::atomic<int> contextsMade_{0};
    std::mutex lock_;  // guards what follows
    SwsContext* context_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> output_;
};

}  // namespace brovix
