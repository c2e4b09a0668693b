/*
 * Turns a preset into one output's settings and the log text that describes them. The codecs and
 * picture format are copied first, then each option goes into the audio or video dictionary and is
 * recorded as a "-key value" line. Those lines later feed both the restream summary and the sample
 * command line. The format has to be in place before the options, because the keyframe interval is
 * counted from its frame rate.
 */
#include "app/commands/stream_settings.h"

#include <clocale>
#include <cstdio>

#include "base/logfile.h"

namespace kestrava {

namespace {

// Bits and bytes share a letter, so the suffix carries only the scale. An unlisted unit leaves the
// number bare.
const char* UnitSuffix(int32_t unit) {
    switch (unit) {
    case kUnitKilobits:
    case kUnitKibibytes:
        return "K";
    case kUnitMegabits:
    case kUnitMebibytes:
        return "M";
    default:
        return "";
    }
}

std::string CurrentText(const EncoderOption& option) {
    const OptionValue* value = option.Current();
    return value ? value->text : std::string();
}

// An option without values gives 0, which makes a visible keyframe interval be left out below.
int32_t FirstValue(const EncoderOption& option) { return option.values.empty() ? 0 : option.values.front().ToInt(); }

// The hidden rate limits follow the visible bit rate the user chose.
bool FollowsBitRate(const std::string& key) { return key == "v:maxrate" || key == "v:minrate" || key == "v:bufsize"; }

// Numbers in the summary must read the same whatever locale the toolkit set.
std::string FormatC(const char* format, auto... args) {
    // Created on the first call and kept for the whole run, so it is never freed.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    // uselocale changes the calling thread only; the previous locale must come back before
    // returning, or the toolkit's own formatting on this thread would change.
    const locale_t previous = uselocale(c);
    char buffer[512];
    // Text beyond 511 characters is cut, not overrun.
    std::snprintf(buffer, sizeof buffer, format, args...);
    uselocale(previous);
    return buffer;
}

}  // namespace

void ApplyPresetToStreamSettings(const StreamPreset& preset, StreamSettings& settings, std::vector<std::string>& lines) {
    lines.clear();
    settings.videoCodec = preset.video.encoder;
    settings.audioCodec = preset.audio.encoder;
    settings.format = StandardStreamFormat(preset.width, preset.height, preset.frameRate);

    std::vector<EncoderOption> options;
    preset.CollectOptions(options);
    PutEncoderOptions(options, settings, lines);
}

void PutEncoderOptions(const std::vector<EncoderOption>& options, StreamSettings& settings,
                       std::vector<std::string>& lines) {
    lines.clear();
    // Carried from one option to the next: a hidden limit that comes before any visible "v:b" gets
    // "0".
    int32_t bitRate = 0;
    std::string bitRateSuffix;
    for (const EncoderOption& option : options) {
        const std::string& key = option.key;
        // The length test comes first so that key[1] exists, and it also turns away a bare "v:"
        // with no name after it.
        if (key.size() < 3 || key[1] != ':') {
            g_logfile.PrintW("WARNING: Parameter \"%s\" is not assigned to audio or video stream. Skipped.", key.c_str());
            continue;
        }
        const std::string suffix = UnitSuffix(option.unit);
        std::string value;
        if (!option.displayName.empty()) {
            if (key == "v:g") {
                const StreamFormat& format = settings.format;
                // Whole division: 30000/1001 gives 29, so an interval of 2 seconds becomes 58
                // frames. A zero denominator, or a rate below 1, gives 0.
                const int64_t rate = format.frameRateDen ? format.frameRateNum / format.frameRateDen : 0;
                const int64_t frames = rate * FirstValue(option);
                // Zero frames puts in neither a dictionary entry nor a line.
                if (frames == 0) continue;
                value = std::to_string(frames);
            } else {
                value = CurrentText(option) + suffix;
                if (key == "v:b") {
                    bitRate = FirstValue(option);
                    bitRateSuffix = suffix;
                }
            }
        } else if (FollowsBitRate(key)) {
            // After a "v:b" of 2500 with suffix "K", "v:maxrate" becomes "2500K", whatever value
            // the hidden option itself holds.
            value = std::to_string(bitRate) + bitRateSuffix;
        } else {
            value = CurrentText(option) + suffix;
        }
        // The prefix is cut off, so "v:b" is stored as "b". A key with any other first letter goes
        // to the video dictionary whole.
        if (key[0] == 'a')
            AssignCString(settings.audioOptions.Set(key.substr(2).c_str()), value.c_str());
        else if (key[0] == 'v')
            AssignCString(settings.videoOptions.Set(key.substr(2).c_str()), value.c_str());
        else
            AssignCString(settings.videoOptions.Set(key.c_str()), value.c_str());
        // The line keeps the prefix, as in "-v:b 2500K", since it no longer has a dictionary to
        // tell audio from video.
        lines.push_back("-" + key + " " + value);
    }
}

std::string JoinStreamUrl(const std::string& url, const std::string& key) {
    if (key.empty()) return url;
    // "rtmp://" alone: the key goes after a slash of its own, never where the host belongs.
    if (!url.empty() && url.back() == '/' && !url.ends_with("://")) return url + key;
    // An empty URL takes the slash too, so a key alone never passes for an address.
    return url + "/" + key;
}

std::string RestreamSummary(const StreamSettings& settings, const std::vector<std::string>& lines) {
    const StreamFormat& format = settings.format;
    const double rate =
        format.frameRateDen ? static_cast<double>(format.frameRateNum) / static_cast<double>(format.frameRateDen) : 0.0;
    std::string summary = "Restreaming enabled:\r\n\r\n";
    summary += FormatC("%20s%lldx%lld @ %.2f\r\n", "Video : ", static_cast<long long>(format.width),
                       static_cast<long long>(format.height), rate);
    summary += FormatC("%20s%lld bps %s%lld kHz\r\n", "Audio : ", static_cast<long long>(format.bitsPerSample),
                       format.channels == 1 ? "mono @ " : "stereo @ ", static_cast<long long>(format.sampleRate));
    // A codec that was not set prints as an empty value, and its label stays.
    summary += FormatC("%20s%s\r\n", "Audio envoder : ", settings.audioCodec.value_or("").c_str());
    summary += FormatC("%20s%s\r\n", "Video encoder : ", settings.videoCodec.value_or("").c_str());
    // Twenty spaces put the option lines in the same column as the values above.
    for (const std::string& line : lines) summary += std::string(20, ' ') + line + "\r\n";
    return summary;
}

std::string SampleCommandLine(const StreamSettings& settings, const std::vector<std::string>& lines,
                              const std::string& maskedUrl) {
    std::string sample = "ffmpeg -i user@example.com4";
    for (const std::string& line : lines) sample += " " + line;
    // Without a format name the line ends after the options and shows no address. The address is
    // put in as given, so masking is the caller's job.
    if (settings.formatName && !settings.formatName->empty()) sample += " -f " + *settings.formatName + " " + maskedUrl;
    return sample;
}

}  // namespace kestrava
