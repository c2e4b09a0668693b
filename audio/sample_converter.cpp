/*
 * Wraps one FFmpeg resampler together with the buffer it writes into. The public setups reduce
 * their arguments to a layout, a sample format and a rate, from which the last overload builds the
 * resampler and a first buffer. Each convert then bounds the size of its result, enlarges the
 * buffer if needed and runs the resampler.
 */
#include "audio/sample_converter.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace acapture {

namespace {

constexpr int kFirstPacketSamples = 1024;

// Rounds up so that a fraction of a sample still gets room: 1024 samples at 48000 Hz make 940.8,
// so 941.
int OutputCount(int64_t inputSamples, int inRate) {
    return static_cast<int>(av_rescale_rnd(inputSamples, CSampleConverter::kOutRate, inRate, AV_ROUND_UP));
}

}  // namespace

CSampleConverter::~CSampleConverter() { reset(); }

void CSampleConverter::reset() {
    // Both free calls accept null and leave null behind, so reset may run twice or after a
    // half-finished setup.
    swr_free(&context_);
    av_freep(&output_);
    allocated_ = 0;
    inRate_ = 0;
}

namespace {

// Mono or stereo; false for any other channel count.
bool LayoutOf(int channels, AVChannelLayout& layout) {
    if (channels == 1) layout = AV_CHANNEL_LAYOUT_MONO;
    else if (channels == 2) layout = AV_CHANNEL_LAYOUT_STEREO;
    else return false;
    return true;
}

}  // namespace

bool CSampleConverter::setup(int channels, int rate, int bits) {
    AVChannelLayout layout{};
    // Returns before the reset in the last overload, so a refused channel count leaves an earlier
    // setup in force.
    if (!LayoutOf(channels, layout)) return false;
    AVSampleFormat format;
    if (bits == 16) format = AV_SAMPLE_FMT_S16;
    else if (bits == 32) format = AV_SAMPLE_FMT_S32;
    else return false;
    return setup(layout, format, rate);
}

bool CSampleConverter::setupFloat(int channels, int rate) {
    AVChannelLayout layout{};
    return LayoutOf(channels, layout) && setup(layout, AV_SAMPLE_FMT_FLT, rate);
}

bool CSampleConverter::setup(const AVChannelLayout& layout, int sampleFormat, int rate) {
    reset();
    if (rate <= 0) return false;
    // The resampler copies both layouts; it only lacks const in its declaration.
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    AVChannelLayout in = layout;
    if (swr_alloc_set_opts2(&context_, &stereo, AV_SAMPLE_FMT_S16, kOutRate, &in,
                            static_cast<AVSampleFormat>(sampleFormat), rate, 0, nullptr) < 0 ||
        swr_init(context_) < 0) {
        reset();
        return false;
    }
    inRate_ = rate;
    if (!allocate(OutputCount(kFirstPacketSamples, rate))) {
        reset();
        return false;
    }
    return true;
}

bool CSampleConverter::allocate(int samples) {
    // The old samples are not kept, because each convert writes from the start of the buffer.
    av_freep(&output_);
    allocated_ = 0;
    if (av_samples_alloc(&output_, nullptr, kOutChannels, samples, AV_SAMPLE_FMT_S16, 1) < 0) return false;
    allocated_ = samples;
    return true;
}

int CSampleConverter::convert(const uint8_t* const* input, int frames) {
    if (!context_) return AVERROR(EINVAL);
    // The delay is asked for in input samples, so it adds directly to frames: 32 held back plus
    // 1024 new at 48000 Hz need room for 971.
    const int needed = OutputCount(swr_get_delay(context_, inRate_) + frames, inRate_);
    if (needed > allocated_ && !allocate(needed)) return AVERROR(ENOMEM);
    // The resampler reads the planes and leaves the pointers alone; its declaration lacks const.
    return swr_convert(context_, &output_, allocated_, const_cast<const uint8_t**>(input), frames);
}

}  // namespace acapture
