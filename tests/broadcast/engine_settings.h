#pragma once
// The stream settings and engine format the engine and muxer tests share: 320 x 240 at 30 frames
// per second, libx264 ultrafast, AAC stereo at 44100 Hz.
#include <initializer_list>
#include <utility>

#include "broadcast/stream_records.h"

namespace kvtest {

constexpr int kWidth = 320, kHeight = 240;

inline void SetOptions(CStrDict& dict, std::initializer_list<std::pair<const char*, const char*>> pairs) {
    for (const auto& [key, value] : pairs) AssignCString(dict.Set(key), value);
}

inline StreamSettings Settings(const char* url,
                               std::initializer_list<std::pair<const char*, const char*>> videoOptions = {
                                   {"preset", "ultrafast"}, {"b", "500K"}}) {
    StreamSettings settings;
    settings.url = url;
    settings.width = kWidth;
    settings.height = kHeight;
    settings.frameRateNum = 3000;
    settings.frameRateDen = 100;
    settings.channels = 2;
    settings.bitsPerSample = 16;
    settings.sampleRate = 44100;
    settings.videoCodec = "libx264";
    SetOptions(settings.videoOptions, videoOptions);
    settings.audioCodec = "libfdk_aac";
    SetOptions(settings.audioOptions, {{"b", "128K"}});
    return settings;
}

inline StreamFormat Format() {
    StreamFormat format;
    format.width = kWidth;
    format.height = kHeight;
    format.frameRateNum = 3000;
    format.frameRateDen = 100;
    format.channels = 2;
    format.bitsPerSample = 16;
    format.sampleRate = 44100;
    return format;
}

}  // namespace kvtest
