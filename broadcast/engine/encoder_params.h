#pragma once
// What an encoder thread is told about its work, taken from the configuration's settings and
// the engine's input format.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bcast {

// Encoder options in their order; a value may be absent (the option is then not passed).
using EncoderOptionList = std::vector<std::pair<std::string, std::optional<std::string>>>;

// The H.264 encoder to open: output size and rate, encoder name and options.
struct VideoEncoderParams {
    int64_t width = 0;
    int64_t height = 0;
    int64_t rateNum = 0;
    int64_t rateDen = 1;
    std::string codecName;
    EncoderOptionList options;
};

inline constexpr uint32_t kEncoderIdleEndMs = 3000;

struct VideoEncoderJob {
    VideoEncoderParams output;
    // The composed frames: packed BGR24 of this size, at this rate.
    int64_t inputWidth = 0;
    int64_t inputHeight = 0;
    int64_t inputRateNum = 0;
    int64_t inputRateDen = 1;
    // After the stop flag is set the thread still drains input; it ends once it has been idle
    // this long.
    uint32_t idleEndMs = kEncoderIdleEndMs;
};

struct AudioEncoderJob {
    std::string codecName;  // the stored name ("libfdk_aac" is opened as the library's "aac")
    EncoderOptionList options;
    int64_t sampleRate = 44100;  // of the input blocks and of the encoder
    int64_t channels = 2;        // of the input blocks (signed 16-bit interleaved)
    int64_t bitRate = 0;         // until an option "b" says otherwise
    uint32_t idleEndMs = kEncoderIdleEndMs;
};

// The encoder name the codec library knows for a stored name.
std::string LibraryEncoderName(const std::string& storedName);

}  // namespace bcast
