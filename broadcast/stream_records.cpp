/*
 * Builds the format every output shares, releases codec settings, and turns event and state codes
 * into log names.
 */
#include "broadcast/stream_records.h"

void SetFrameRate(int64_t& num, int64_t& den, double rate) {
    // The cast truncates, so the small addition keeps a product just below a whole number from
    // losing a hundredth: 59.94 gives 5994.1 and is stored as 5994.
    num = static_cast<int64_t>((rate + 0.001) * 100.0);
    den = 100;
}

StreamFormat StandardStreamFormat(int64_t width, int64_t height, double frameRate) {
    StreamFormat format;
    format.width = width;
    format.height = height;
    SetFrameRate(format.frameRateNum, format.frameRateDen, frameRate);
    format.channels = 2;
    format.bitsPerSample = 16;
    format.sampleRate = 44100;
    return format;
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
