#pragma once
// Synthetic input for encoder tests: BGR24 frames (a gradient with the frame number drawn as
// eight black or white squares) and blocks of a stereo sine in signed 16-bit samples, plus
// decoders that read them back.
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace kvtest {

inline constexpr int kCounterSquare = 32;  // side of one counter bit, in pixels

std::vector<uint8_t> MakeFrame(int width, int height, int frameNumber);
// Reads the frame number back from a decoded YUV picture (luma of each counter square).
int ReadFrameNumber(const AVFrame& picture);

// One block of `samples` stereo samples of a sine, continuing from sample `first`.
std::vector<uint8_t> MakeSineBlock(int64_t first, int samples, double frequency, int sampleRate);

// Frequency estimate of a float signal from its rising zero crossings.
double EstimateFrequency(const std::vector<float>& signal, int sampleRate);

// Decodes packets with the decoder for `parameters`; returns the pictures (video) or the first
// channel's samples appended into `audio` (audio).
struct Decoded {
    std::vector<AVFrame*> pictures;
    std::vector<float> audio;
    ~Decoded();
};
bool DecodePackets(const AVCodecParameters& parameters, const std::vector<AVPacket*>& packets,
                   Decoded& out);

// How far a file decodes from its start before the first fault (a read error, a cut packet, a
// decoder error or a concealed picture): the end of the last whole picture and of the last whole
// sound frame, in seconds from each stream's start. A file that does not open gives 0 and 0.
struct CleanSpan {
    double video = 0.0;
    double audio = 0.0;
};
CleanSpan CleanlyDecodedSpan(const std::string& path);

}  // namespace kvtest
