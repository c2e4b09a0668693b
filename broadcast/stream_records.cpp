#include "broadcast/stream_records.h"


void SetFrameRate(int64_t& num, int64_t& den, double rate) {
    num = static_cast<int64_t>((rate + 0.001) * 100.0);
    den = 100;
}

void CopyStrDict(CStrDict& target, const CStrDict& source) {
    if (&target == &source) return;
    // Set appends every key it has not met, so the copy keeps order, count and growth.
    target = CStrDict();
    for (size_t i = 0; i < source.Count(); ++i) {
        const CStrDict::Pair& pair = source.At(i);
        AssignCString(target.Set(pair.key), pair.value);
    }
}

StreamSettings::StreamSettings(const StreamSettings& other) { *this = other; }

StreamSettings& StreamSettings::operator=(const StreamSettings& other) {
    if (this == &other) return *this;
    url = other.url;
    formatName = other.formatName;
    width = other.width;
    height = other.height;
    frameRateNum = other.frameRateNum;
    frameRateDen = other.frameRateDen;
    channels = other.channels;
    bitsPerSample = other.bitsPerSample;
    sampleRate = other.sampleRate;
    videoCodec = other.videoCodec;
    CopyStrDict(videoOptions, other.videoOptions);
    audioCodec = other.audioCodec;
    CopyStrDict(audioOptions, other.audioOptions);
    return *this;
}

void FreeCodecSettings(std::optional<std::string>& codec, CStrDict& options) {
    options = CStrDict();
    codec.reset();
}

const char* StreamEventKindName(int32_t kind) {
    static const char* const kNames[] = {"none", "log", "warning", "error", "state"};
    return kind >= 0 && kind < 5 ? kNames[kind] : "unknown";
}

const char* StreamStateName(int32_t code) {
    static const char* const kNames[] = {"none", "opening", "opened", "alive", "paused", "closing", "closed", "error"};
    return code >= 0 && code < 8 ? kNames[code] : "unknown";
}
