#pragma once
// Converts PCM of any layout, sample type and rate into the mixer's format (stereo, signed
// 16-bit interleaved, 44100 Hz) with FFmpeg's resampler. Set up once per stream, then convert
// packet after packet on one thread; the output buffer is reused and grows only when a packet
// needs more room than any before it.
//
//   CSampleConverter converter;
//   if (converter.setup(2, 48000, 16)) {
//       const int c = converter.convert(&data, frames);
//       if (c >= 0) mixer->pushSamples(track, converter.output(), c * 4, &info, false);
//   }
#include <cstdint>

struct AVChannelLayout;
struct SwrContext;

namespace acapture {

class CSampleConverter {
public:
    static constexpr int kOutChannels = 2;
    static constexpr int kOutRate = 44100;
    static constexpr int kOutBytesPerSample = kOutChannels * 2;

    CSampleConverter() = default;
    ~CSampleConverter();
    CSampleConverter(const CSampleConverter&) = delete;
    CSampleConverter& operator=(const CSampleConverter&) = delete;

    // Interleaved signed PCM of 1 or 2 channels and 16 or 32 bits; false for any other
    // channel count or sample size, or when the resampler refuses the rate.
    bool setup(int channels, int rate, int bits);
    // Interleaved 32-bit float PCM of 1 or 2 channels, as the sound server's captures give it.
    bool setupFloat(int channels, int rate);
    // What a decoder produces: any channel layout, FFmpeg sample format (AVSampleFormat) and rate.
    bool setup(const AVChannelLayout& layout, int sampleFormat, int rate);
    bool isReady() const { return context_ != nullptr; }
    // Frees the resampler and the output buffer; setup may be called again.
    void reset();

    // Converts the frames (one pointer per plane, one for interleaved formats) and answers the
    // samples per channel now in output(), which may include what the resampler held back from
    // earlier calls; negative is FFmpeg's error code.
    int convert(const uint8_t* const* input, int frames);
    const uint8_t* output() const { return output_; }
    // Samples per channel the output buffer holds room for.
    int allocatedSamples() const { return allocated_; }

private:
    bool allocate(int samples);

    SwrContext* context_ = nullptr;
    int inRate_ = 0;
    uint8_t* output_ = nullptr;
    int allocated_ = 0;
};

}  // namespace acapture
