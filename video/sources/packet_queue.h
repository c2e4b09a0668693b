#pragma once
// A bounded queue of compressed packets between the demultiplexer and one decoder. A packet that
// does not fit is dropped by its reader, never waited for.
#include <cstddef>
#include <mutex>
#include <vector>

struct AVPacket;

namespace vcapture {

class PacketQueue {
public:
    explicit PacketQueue(size_t capacity);
    ~PacketQueue();
    PacketQueue(const PacketQueue&) = delete;
    PacketQueue& operator=(const PacketQueue&) = delete;

    // Keeps a new reference to the packet; false (nothing kept) when the queue is full.
    bool push(const AVPacket* packet);
    // The oldest packet, now the caller's (av_packet_free); null when the queue is empty.
    AVPacket* pop();
    void clear();
    size_t size() const;
    size_t capacity() const { return slots_.size(); }
    bool full() const { return size() == capacity(); }
    bool empty() const { return size() == 0; }

private:
    mutable std::mutex lock_;
    std::vector<AVPacket*> slots_;
    size_t read_ = 0;
    size_t count_ = 0;
};

}  // namespace vcapture
