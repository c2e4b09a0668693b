/*
 * Lets an encoder loop run in a test: the test queues blocks and may set the stop flag, while the
 * encoder waits, takes blocks and delivers packets through the IEncoderInput calls. The input
 * queue is locked and signalled, so it can be filled from another thread. packets and holder_ have
 * no lock and should be read only once the encoder has finished with them.
 */
#pragma once
// An encoder configuration stand-in: input blocks queued up front, packets captured in order.
#include <atomic>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "broadcast/engine/encoder_holder.h"
#include "broadcast/engine/encoder_input.h"
#include "platform/sys/event.h"

namespace kvtest {

struct CapturedPacket {
    int64_t mediaStamp;
    bcast::PacketPtr packet;
};

class FakeEncoderInput final : public bcast::IEncoderInput {
public:
    void Queue(const std::vector<uint8_t>& bytes, int64_t stamp) {
        // The extra byte keeps the allocation from being zero bytes long when the block is empty.
        auto* copy = static_cast<uint8_t*>(std::malloc(bytes.size() + 1));
        std::memcpy(copy, bytes.data(), bytes.size());
        Queue(std::make_shared<bcast::endata_t>(copy, bytes.size(), stamp));
    }
    // A block other configurations receive too.
    void Queue(std::shared_ptr<bcast::endata_t> block) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            input_.push_back(std::move(block));
        }
        // Signalled after the lock is released, so the woken reader can take it at once.
        queued_.Set();
    }
    void SetStop() {
        // The flag comes before the signal, so a waiting encoder wakes up and already sees it.
        stop_ = true;
        queued_.Set();
    }

    bool StopRequested() const override { return stop_; }
    bool EndRequested() const override { return false; }
    void WaitForInput(uint32_t timeoutMs) override { queued_.Wait(timeoutMs); }
    std::shared_ptr<bcast::endata_t> TakeInput() override {
        std::lock_guard<std::mutex> guard(lock_);
        if (input_.empty()) return nullptr;
        auto block = input_.front();
        input_.pop_front();
        return block;
    }
    void PublishHolder(const std::shared_ptr<bcast::EncoderHolder>& holder) override {
        holder_ = holder;
    }
    void DeliverPacket(int64_t mediaStamp, bcast::PacketPtr packet) override {
        packets.push_back({mediaStamp, std::move(packet)});
    }
    // Reads and clears in one step: each request yields one key frame.
    bool TakeKeyFrameRequest() override { return keyFrameWanted.exchange(false); }

    // The pointers are borrowed and valid only while packets keeps its entries.
    std::vector<AVPacket*> RawPackets() const {
        std::vector<AVPacket*> raw;
        for (const auto& captured : packets) raw.push_back(captured.packet.get());
        return raw;
    }

    // Kept strong here, as a muxer would keep it.
    std::shared_ptr<bcast::EncoderHolder> holder_;
    std::vector<CapturedPacket> packets;
    std::atomic<bool> keyFrameWanted{false};

private:
    std::mutex lock_;
    std::deque<std::shared_ptr<bcast::endata_t>> input_;
    platform::sys::Event queued_;
    std::atomic<bool> stop_{false};
};

}  // namespace kvtest
