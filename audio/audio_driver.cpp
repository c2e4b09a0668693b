#include "audio/audio_driver.h"

#include "base/logfile.h"

namespace acapture {

CAudioDriver& CAudioDriver::Instance() {
    static CAudioDriver driver(platform::audio::VirtualMicrophone::DefaultPath());
    return driver;
}

CAudioDriver::CAudioDriver(std::filesystem::path fifo) : microphone_(std::move(fifo)) {}

bool CAudioDriver::open() {
    if (microphone_.IsOpen()) return true;
    if (uint32_t error = microphone_.Open()) {
        g_logfile.PrintA("Failed to open audio driver, error 0x%08X", error);
        return false;
    }
    return true;
}

void CAudioDriver::write(const void* data, size_t bytes) {
    if (bytes == 0) return;  // a speaker output's whole-buffer write leaves nothing for the driver
    if (uint32_t error = microphone_.Write(data, bytes)) {
        // 43 blocks a second: one line for the first failure, not one per block.
        if (dropped_.fetch_add(1) == 0) g_logfile.PrintA("Failed to write to audio driver, error 0x%X", error);
        return;
    }
    if (uint32_t dropped = dropped_.exchange(0))
        g_logfile.PrintA("Audio driver takes blocks again after %u dropped blocks", dropped);
}

}  // namespace acapture
