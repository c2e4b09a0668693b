#pragma once
// The VIDEO records a link's reader hands over, kept for a test to look at: every record's size
// and the last record's bytes. Any thread.
//
//   ReceivedPictures pictures;
//   source.setVideoCallback(&ReceivedPictures::Deliver, &pictures);
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace kvtest {

class ReceivedPictures {
public:
    static void Deliver(const uint8_t* bytes, int32_t count, void* user) {
        static_cast<ReceivedPictures*>(user)->Add(bytes, count);
    }
    void Add(const uint8_t* bytes, int32_t count) {
        std::lock_guard<std::mutex> guard(lock_);
        sizes_.push_back(size_t(count));
        last_.assign(bytes, bytes + count);
    }
    std::vector<size_t> Sizes() {
        std::lock_guard<std::mutex> guard(lock_);
        return sizes_;
    }
    size_t Count() { return Sizes().size(); }
    std::vector<uint8_t> Last() {
        std::lock_guard<std::mutex> guard(lock_);
        return last_;
    }

private:
    std::mutex lock_;
    std::vector<size_t> sizes_;
    std::vector<uint8_t> last_;
};

}  // namespace kvtest
