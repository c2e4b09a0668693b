/*
 * Stores cloned packets in a fixed ring of slots: read_ marks the oldest and count_ how many are
 * held, both guarded by one mutex.
 */
#include "video/sources/packet_queue.h"

extern "C" {
#include <libavcodec/packet.h>
}

namespace vcapture {

PacketQueue::PacketQueue(size_t capacity) : slots_(capacity, nullptr) {}

PacketQueue::~PacketQueue() { clear(); }

bool PacketQueue::push(const AVPacket* packet) {
    std::lock_guard lock(lock_);
    if (count_ == slots_.size()) return false;
    AVPacket* copy = av_packet_clone(packet);
    if (!copy) return false;
    // With 4 slots, read_ 3 and count_ 2, the packet lands in slot 5 % 4 = 1. Zero capacity has
    // already returned, so the modulo cannot divide by zero.
    slots_[(read_ + count_) % slots_.size()] = copy;
    ++count_;
    return true;
}

AVPacket* PacketQueue::pop() {
    std::lock_guard lock(lock_);
    if (count_ == 0) return nullptr;
    AVPacket* packet = slots_[read_];
    slots_[read_] = nullptr;
    read_ = (read_ + 1) % slots_.size();
    --count_;
    return packet;
}

void PacketQueue::clear() {
    std::lock_guard lock(lock_);
    for (AVPacket*& packet : slots_) av_packet_free(&packet);
    read_ = 0;
    count_ = 0;
}

size_t PacketQueue::size() const {
    std::lock_guard lock(lock_);
    return count_;
}

}  // namespace vcapture
