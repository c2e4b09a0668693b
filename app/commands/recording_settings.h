#pragma once
// What a recording hands the broadcaster's file recorder: the composed picture at 30 frames per
// second in H.264 at 2000K, 16-bit stereo 44100 Hz sound, into an MP4 file.
#include <string>
#include <vector>

#include "broadcast/encoder_schemas.h"
#include "broadcast/stream_records.h"

namespace kestrava {

// The video encoder of a recording: the first available "h264_qsv" or "h264_amf" among the
// schemas after the first (the software one); else "libx264". NVENC is never chosen here.
std::string RecordingVideoEncoder(const std::vector<EncoderInfo>& schemas);

// The settings for a recording into `path` at the canvas size, with the given encoders.
StreamSettings RecordingSettings(const std::string& path, int32_t width, int32_t height,
                                 const std::string& videoEncoder, const std::string& audioEncoder);

}  // namespace kestrava
