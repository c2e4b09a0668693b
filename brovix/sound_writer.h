#pragma once
// Puts the page's sound into the link's AUDIO section, one record per packet, while a stream
// plays: each stream start makes a new converter, its stop releases it, and packets without a
// stream are dropped. Nothing is written while the link is paused; each record is followed by
// the endpoint's 100 us pause. Callable from any thread.
#include <cstdint>
#include <memory>
#include <mutex>

#include "brovix/sound_converter.h"
#include "video/sources/avlink/server.h"

namespace brovix {

class SoundWriter {
public:
    // The endpoint must outlive the writer.
    explicit SoundWriter(avlink::i_server& server) : server_(server) {}

    void StreamStarted();
    // True when a record was written.
    bool Packet(const int16_t* interleaved, int frames);
    void StreamStopped();

private:
    std::shared_ptr<SoundConverter> Converter() const;

    avlink::i_server& server_;
    mutable std::mutex lock_;  // guards converter_; a packet holds its converter, not this lock
    std::shared_ptr<SoundConverter> converter_;
};

}  // namespace brovix
