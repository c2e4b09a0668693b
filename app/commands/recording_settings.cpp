/*
 * Chooses a video encoder by name from the schema list and fills the stream settings for a
 * recording, keeping no state between calls. SetRecording feeds the first function's result, with
 * the output path and the canvas size, into the second and hands those settings to the file
 * recorder.
 */
#include "app/commands/recording_settings.h"

#include <utility>

#include "base/str_dict.h"

namespace kestrava {

std::string RecordingVideoEncoder(const std::vector<EncoderInfo>& schemas) {
    // A list with no entry or just one skips the loop and gives "libx264". When both names are
    // available, the earlier entry wins.
    for (size_t i = 1; i < schemas.size(); ++i) {
        const EncoderInfo& schema = schemas[i];
        if (schema.available && (schema.codecName == "h264_qsv" || schema.codecName == "h264_amf"))
            return schema.codecName;
    }
    return "libx264";
}

StreamSettings RecordingSettings(const std::string& path, int32_t width, int32_t height,
                                 const std::string& videoEncoder, const std::string& audioEncoder) {
    StreamSettings settings;
    settings.url = path;
    settings.formatName = std::string();
    settings.format = StandardStreamFormat(width, height, 30.0);
    settings.videoCodec = videoEncoder;
    // The encoder reads them in this order.
    const std::pair<const char*, const char*> videoOptions[] = {
        {"b", "2000K"},      {"minrate", "2000K"}, {"maxrate", "2000K"},     {"bufsize", "4000K"},
        {"profile", "high"}, {"preset", "fast"},   {"tune", "zerolatency"},
    };
    // Equal b, minrate and maxrate hold the rate at 2000K, and the buffer spans 4000 / 2000 = 2
    // seconds of it.
    for (const auto& [key, value] : videoOptions) AssignCString(settings.videoOptions.Set(key), value);
    settings.audioCodec = audioEncoder;
    return settings;
}

}  // namespace kestrava
