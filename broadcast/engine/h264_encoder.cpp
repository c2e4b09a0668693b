/*
 * Opens an encoder by name inside a new holder and hands both the holder and the open's result
 * back. The codec is looked up first, then the holder and stream are made, the context is filled
 * in from the parameters, and the options are passed to the library's open. The test opens take
 * the same path, without the streaming tune and option report, and let the holder go at once.
 */
#include "broadcast/engine/h264_encoder.h"

#include <unistd.h>

#include <cstdio>
#include <thread>

#include "base/text.h"
#include "broadcast/engine/engine_logger.h"
#include "broadcast/engine/x264_threads.h"

namespace bcast {
namespace {

void ReportLeftovers(AVDictionary* leftovers) {
    // Colour codes go out only to a terminal, so redirected output stays plain text.
    const bool console = isatty(STDOUT_FILENO);
    const AVDictionaryEntry* entry = nullptr;
    // Passing the previous entry back makes av_dict_get go on behind it; null ends the walk.
    while ((entry = av_dict_get(leftovers, "", entry, AV_DICT_IGNORE_SUFFIX))) {
        std::printf("%sWARNING Codec parameter not found: \"%s\" = \"%s\"\n%s",
                    console ? "\033[33m" : "", entry->key, entry->value, console ? "\033[0m" : "");
    }
    std::fflush(stdout);
}

std::string PresetOf(const EncoderOptionList& options) {
    for (const auto& [name, value] : options)
        if (name == "preset" && value) return *value;
    return std::string();
}

// Looks at the values whatever the option is called, so a caller who already asked for zerolatency
// gets no second setting.
bool HasZeroLatencyValue(const EncoderOptionList& options) {
    for (const auto& [name, value] : options)
        if (value && *value == "zerolatency") return true;
    return false;
}

}  // namespace

std::string LibraryEncoderName(const std::string& storedName) {
    // The stored AAC encoder is not in the distribution's codec library; its own AAC encoder
    // takes its place under the stored name.
    return storedName == "libfdk_aac" ? "aac" : storedName;
}

OpenedH264Encoder OpenH264EncoderInHolder(const VideoEncoderParams& params, bool forStreaming) {
    OpenedH264Encoder opened;
    const bool qsv = text::EqualsIgnoreCase(params.codecName, "h264_qsv");
    const AVPixelFormat pixelFormat = qsv ? AV_PIX_FMT_NV12 : AV_PIX_FMT_YUV420P;
    const bool addTune = forStreaming && !qsv &&
                         !text::EqualsIgnoreCase(params.codecName, "h264_nvenc") &&
                         !text::EqualsIgnoreCase(params.codecName, "h264_amf") &&
                         !HasZeroLatencyValue(params.options);

    const AVCodec* codec = avcodec_find_encoder_by_name(params.codecName.c_str());
    if (!codec) {
        std::printf("not found codec = <%s>\n", params.codecName.c_str());
        std::fflush(stdout);
        EngineError("Couldn't find encoder \"%s\"", params.codecName.c_str());
        return opened;
    }
    auto holder = EncoderHolder::Create("h264");
    if (!holder || !holder->AddStream(codec)) {
        EngineError("Video encoder : Failed to open newstream");
        return opened;
    }

    AVCodecContext* context = holder->Codec();
    if (qsv) context->codec_id = AV_CODEC_ID_H264;
    context->codec_type = AVMEDIA_TYPE_VIDEO;
    context->pix_fmt = pixelFormat;
    context->sw_pix_fmt = pixelFormat;
    context->width = static_cast<int>(params.width);
    context->height = static_cast<int>(params.height);
    const double outputRate =
        params.rateDen != 0 ? static_cast<double>(params.rateNum) / params.rateDen : 0.0;
    // The key frame distance is the rate cut to a whole number, about one second: 3000/100 gives
    // 30, 30000/1001 gives 29.
    context->gop_size = static_cast<int>(outputRate);
    context->max_b_frames = 0;
    context->refs = 0;
    // The time base is the inverse of the rate, so one tick is one frame.
    context->time_base = AVRational{static_cast<int>(params.rateDen), static_cast<int>(params.rateNum)};
    context->framerate = AVRational{static_cast<int>(params.rateNum), static_cast<int>(params.rateDen)};
    context->sample_aspect_ratio = AVRational{1, 1};
    // Puts the parameter sets into the context's extradata instead of repeating them before key
    // frames.
    context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (text::EqualsIgnoreCase(params.codecName, "libx264"))
        context->thread_count = X264ThreadCount(params.width, params.height, PresetOf(params.options),
                                                std::thread::hardware_concurrency());
    holder->UpdateStreamParameters();

    AVDictionary* options = nullptr;
    for (const auto& [name, value] : params.options)
        if (value) av_dict_set(&options, name.c_str(), value->c_str(), 0);
    // Set after the caller's options and without flags, so it replaces another "tune" value given
    // there.
    if (addTune) av_dict_set(&options, "tune", "zerolatency", 0);
    // The open removes the options it used from the dictionary. What remains was ignored, so the
    // report must come between the open and the free.
    opened.openResult = avcodec_open2(context, codec, &options);
    if (forStreaming) ReportLeftovers(options);
    av_dict_free(&options);
    if (opened.openResult >= 0) holder->UpdateStreamParameters();
    // The holder is handed over even when the open failed; openResult tells the two cases apart.
    opened.holder = std::move(holder);
    return opened;
}

int OpenH264Encoder(const VideoEncoderParams& params) {
    // The holder, and with it the encoder, is closed when it goes out of scope here.
    return OpenH264EncoderInHolder(params, false).openResult;
}

bool ProbeEncoder(const std::string& codecName) {
    VideoEncoderParams params;
    params.width = 640;
    params.height = 480;
    params.rateNum = 3000;
    params.rateDen = 100;
    params.codecName = codecName;
    // A missing encoder gives -1 and a failed open a negative code, so both count as not working.
    return OpenH264Encoder(params) == 0;
}

}  // namespace bcast
