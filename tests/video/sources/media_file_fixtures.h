#pragma once
// Media files for the media-file source's tests, made with the ffmpeg program the first time a
// test asks for one and kept in one scratch folder for the rest of the test program.
#include <string>

namespace kvtest {

enum class MediaFile {
    kPatternWithSine,  // 5 s, 320 x 240 at 25 fps (H.264, a key frame each second), AAC sine 48 kHz stereo
    kLongPattern,      // as above, 10 s
    kShortClip,        // as above, 1 s
    kTenBit,           // 2 s, 4:2:0 with 10-bit samples, no sound
    kNoSound,          // 3 s, H.264 only
    kSoundOnly,        // 3 s, AAC only
    kRawH264,          // a bare H.264 stream: no container, no duration
    kTruncated,        // the first 40 % of kPatternWithSine's bytes
    kSingleFrame,      // one picture
    kNotMedia,         // text in a file named .mp4
    kUnknownCodec,     // 1 s of Matroska whose video codec no decoder knows
    kCorrupt,          // kNoSound with a fifth of its middle bytes overwritten
    kUnicodeName,      // kShortClip copied under a name with non-ASCII letters
    kRedPicture,       // 2 s of one colour: R 0xC0, G 0x20, B 0x20
};

// The file's path; empty (and a test failure) when it could not be made.
std::string MediaFilePath(MediaFile file);

}  // namespace kvtest
