#include "platform/audio/wave_player.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/audio/audio_backend.h"

namespace platform::audio {

namespace {

constexpr uint32_t kJoinMs = 1000;
// What the server still holds once the last slot went to it (its target buffer is four slots),
// with room to spare.
constexpr uint32_t kTailMs = 250;

uint32_t Read32(const uint8_t* at) { return at[0] | at[1] << 8 | at[2] << 16 | uint32_t(at[3]) << 24; }
uint16_t Read16(const uint8_t* at) { return uint16_t(at[0] | at[1] << 8); }
bool Tag(const uint8_t* at, std::string_view tag) { return std::memcmp(at, tag.data(), 4) == 0; }

// Fills free slots in ring order from the samples (the last one padded with silence) until all
// went out; waits for the server to take them. False when stopped.
bool Feed(IPlaybackStream& stream, const std::vector<uint8_t>& samples, const platform::sys::StopToken& stop) {
    size_t offset = 0;
    size_t slot = 0;
    while (offset < samples.size()) {
        if (stream.IsQueued(slot)) {
            if (stop.SleepFor(5)) return false;
            continue;
        }
        const size_t bytes = std::min(IPlaybackStream::kSlotBytes, samples.size() - offset);
        uint8_t* data = stream.SlotData(slot);
        std::memcpy(data, samples.data() + offset, bytes);
        std::memset(data + bytes, 0, IPlaybackStream::kSlotBytes - bytes);
        stream.Queue(slot);
        offset += bytes;
        slot = (slot + 1) % IPlaybackStream::kSlotCount;
    }
    for (size_t i = 0; i < IPlaybackStream::kSlotCount; ++i)
        while (stream.IsQueued(i))
            if (stop.SleepFor(5)) return false;
    return true;
}

}  // namespace

std::vector<uint8_t> WaveSamples(std::span<const uint8_t> wave) {
    if (wave.size() < 12 || !Tag(wave.data(), "RIFF") || !Tag(wave.data() + 8, "WAVE")) return {};
    bool formatOk = false;
    for (size_t at = 12; at + 8 <= wave.size();) {
        const uint8_t* chunk = wave.data() + at;
        const size_t size = Read32(chunk + 4);
        if (size > wave.size() - at - 8) return {};
        const uint8_t* body = chunk + 8;
        if (Tag(chunk, "fmt ")) {
            formatOk = size >= 16 && Read16(body) == 1 && Read16(body + 2) == kChannels &&
                       Read32(body + 4) == uint32_t(kSampleRate) && Read16(body + 14) == 16;
        } else if (Tag(chunk, "data")) {
            if (!formatOk) return {};
            return std::vector<uint8_t>(body, body + size - size % kBytesPerFrame);
        }
        at += 8 + size + (size & 1);  // chunks are padded to even sizes
    }
    return {};
}

WavePlayer::~WavePlayer() { thread_.StopAndJoin(kJoinMs); }

bool WavePlayer::Play(std::span<const uint8_t> wave) {
    auto samples = std::make_shared<const std::vector<uint8_t>>(WaveSamples(wave));
    if (samples->empty()) return false;
    thread_.StopAndJoin(kJoinMs);
    thread_.Start("Sound player", [samples](const platform::sys::StopToken& stop) {
        std::unique_ptr<IPlaybackStream> stream = Backend()->OpenPlayback();
        if (!stream || !Feed(*stream, *samples, stop)) return;
        stop.SleepFor(kTailMs);
    });
    return true;
}

}  // namespace platform::audio
