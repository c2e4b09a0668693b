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

inline StreamFormat Format() { return StandardStreamFormat(kWidth, kHeight, 30.0); }

inline StreamSettings Settings(const char* url,
                               std::initializer_list<std::pair<const char*, const char*>> videoOptions = {
                                   {"preset", "ultrafast"}, {"b", "500K"}}) {
    StreamSettings settings;
    settings.url = url;
    settings.format = Format();
    settings.videoCodec = "libx264";
    SetOptions(settings.videoOptions, videoOptions);
    settings.audioCodec = "libfdk_aac";
    SetOptions(settings.audioOptions, {{"b", "128K"}});
    return settings;
}


}  // namespace kvtest
