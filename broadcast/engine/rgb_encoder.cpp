/*
 * Keeps a first-in, first-out queue of shared blocks and a weak link to the holder under one
 * mutex, so different threads can call in.
 */
#include "broadcast/engine/rgb_encoder.h"

namespace bcast {

void rgb_encoder::Push(std::shared_ptr<endata_t> block) {
    std::lock_guard<std::mutex> guard(lock_);
    queue_.push_back(std::move(block));
}

std::shared_ptr<endata_t> rgb_encoder::PopFront() {
    std::lock_guard<std::mutex> guard(lock_);
    if (queue_.empty()) return nullptr;
    auto block = std::move(queue_.front());
    queue_.pop_front();
    return block;
}

void rgb_encoder::SetHolder(const std::shared_ptr<EncoderHolder>& holder) {
    std::lock_guard<std::mutex> guard(lock_);
    holder_ = holder;
}

std::shared_ptr<EncoderHolder> rgb_encoder::Holder() const {
    std::lock_guard<std::mutex> guard(lock_);
    // Gives null once the last owner has let go; the queue does not keep the holder alive.
    return holder_.lock();
}

size_t rgb_encoder::Size() const {
    std::lock_guard<std::mutex> guard(lock_);
    return queue_.size();
}

}  // namespace bcast
