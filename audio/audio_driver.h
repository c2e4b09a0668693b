#pragma once
// The process-wide link to the virtual audio driver (the virtual microphone FIFO), shared by
// every audio output. Opened by the first output that finds it; once open it stays open.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/audio/virtual_microphone.h"

namespace acapture {

class CAudioDriver {
public:
    static CAudioDriver& Instance();

    explicit CAudioDriver(std::filesystem::path fifo);

    // Opens the driver unless it is open; logs a failure. True when open.
    bool open();
    bool isOpen() const { return microphone_.IsOpen(); }
    // The driver's identity answer (257 for ours, 0 when it is missing).
    uint32_t query() const { return microphone_.Probe(); }
    // Hands one block to the driver. A failure is logged once; while it lasts the dropped
    // blocks are only counted, and their number is logged when writing works again.
    void write(const void* data, size_t bytes);
    // Blocks dropped in the current run of failures.
    uint32_t droppedBlocks() const { return dropped_; }

private:
    platform::audio::VirtualMicrophone microphone_;
    std::atomic<uint32_t> dropped_{0};
};

}  // namespace acapture
