/*
 * Passes each packet through the current stream's converter to the link, or drops it when there is
 * none.
 */
#include "brovix/sound_writer.h"

namespace brovix {

void SoundWriter::StreamStarted() {
    auto converter = std::make_shared<SoundConverter>();
    std::lock_guard<std::mutex> guard(lock_);
    converter_ = std::move(converter);
}

void SoundWriter::StreamStopped() {
    std::lock_guard<std::mutex> guard(lock_);
    converter_.reset();
}

std::shared_ptr<SoundConverter> SoundWriter::Converter() const {
    std::lock_guard<std::mutex> guard(lock_);
    return converter_;
}

bool SoundWriter::Packet(const int16_t* interleaved, int frames) {
    // This own reference keeps the converter alive if StreamStopped runs meanwhile, and lock_ is
    // free again before the write.
    const std::shared_ptr<SoundConverter> converter = Converter();
    if (!converter) return false;
    avlink::shr_avsource& link = server_.source();
    // Stays false when Take refuses the packet or the link is paused.
    bool written = false;
    converter->Take(interleaved, frames, [&](const uint8_t* bytes, size_t count) {
        if (!link.isPaused()) written = server_.writeAudio(bytes, count);
    });
    return written;
}

}  // namespace brovix
