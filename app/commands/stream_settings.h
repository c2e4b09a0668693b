#pragma once
// How the stream starter turns channels and presets into what the broadcaster takes: one
// output's settings flattened from a preset, the stream address, the common frame rate, and the
// restream summary the log receives. Pure functions; the caller holds StreamPresetLock() while a
// preset from the store is read.
#include <string>
#include <vector>

#include "broadcast/stream_channel.h"
#include "broadcast/stream_records.h"

namespace kestrava {

// Fills `settings` from the preset (size, rate, 16-bit stereo 44100 Hz, codecs and the option
// dictionaries) and `lines` with one "-key value" per option put in; the URL is left alone.
// Options whose key carries no "a:"/"v:"-style prefix are logged and left out.
void ApplyPresetToStreamSettings(const StreamPreset& preset, StreamSettings& settings, std::vector<std::string>& lines);

// The option part of the above: each option keyed "a:"/"v:" + FFmpeg key into the audio or video
// dictionary (the keyframe interval in seconds becomes frames at the settings' whole frame rate;
// hidden rate limits follow the visible "v:b" before them), and one line per option put in.
void PutEncoderOptions(const std::vector<EncoderOption>& options, StreamSettings& settings,
                       std::vector<std::string>& lines);

// The channel's address with its key: "/" between them unless the URL already ends with one
// (an empty URL gets it too, and so does one that ends with "://", so the key is never taken for
// a host name and its masking finds it); an empty key leaves the URL as it is.
std::string JoinStreamUrl(const std::string& url, const std::string& key);

// The streamer's frame rate: the highest preset rate among active channels with a URL, never
// below 30. `presetOf` gives a channel's preset or null.
template <class PresetOf>
float StreamerFrameRate(const std::vector<StreamChannel>& channels, PresetOf presetOf) {
    float rate = 30.0f;
    for (const StreamChannel& channel : channels) {
        if (!channel.active || channel.url.empty()) continue;
        if (const StreamPreset* preset = presetOf(channel); preset && preset->frameRate > rate)
            rate = preset->frameRate;
    }
    return rate;
}

// The text logged when streams go through the restream backend: picture, sound, encoders and
// option lines, each label right-aligned in 20 characters, numbers in the "C" form.
std::string RestreamSummary(const StreamSettings& settings, const std::vector<std::string>& lines);

// The line logged for each channel: what the same output would be from the ffmpeg command line.
std::string SampleCommandLine(const StreamSettings& settings, const std::vector<std::string>& lines,
                              const std::string& maskedUrl);

}  // namespace kestrava
