#pragma once
// One input queue of an encoder configuration (audio or video): the raw blocks waiting for the
// encoder thread, and the encoder's published holder, which the muxers read.
#include <deque>
#include <memory>
#include <mutex>

#include "broadcast/engine/endata.h"

namespace bcast {

class EncoderHolder;

class rgb_encoder {
public:
    void Push(std::shared_ptr<endata_t> block);
    // The oldest block, or null when the queue is empty.
    std::shared_ptr<endata_t> PopFront();
    void SetHolder(const std::shared_ptr<EncoderHolder>& holder);
    // A strong reference to the holder while the encoder (or a muxer) keeps it; null before the
    // encoder opened.
    std::shared_ptr<EncoderHolder> Holder() const;
    size_t Size() const;

private:
    mutable std::mutex lock_;
    std::deque<std::shared_ptr<endata_t>> queue_;
    std::weak_ptr<EncoderHolder> holder_;
};

}  // namespace bcast
