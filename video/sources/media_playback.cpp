/*
 * Sets up, pauses, repositions and frees the state that the threads of one playback share. open()
 * runs before the workers start, because it fills in the streams, decoders and converters they
 * use. After that, pauseWait() holds a thread back while the source may not play, and seek()
 * empties the queues and rings and moves the input.
 */
#include "video/sources/media_playback.h"


extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "base/kv_except.h"
#include "video/compositor/layer.h"

namespace vcapture {

namespace {

// A rate of n/0 counts as none.
double RateOf(AVRational rate) { return rate.den ? av_q2d(rate) : 0.0; }

// The first stream of the type that some decoder reads; -1 when none.
int FirstDecodable(AVFormatContext* input, AVMediaType type) {
    // A stream without a decoder is passed over: if video stream 0 has none and video stream 2 has
    // one, the result is 2.
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVCodecParameters* parameters = input->streams[i]->codecpar;
        if (parameters->codec_type == type && avcodec_find_decoder(parameters->codec_id)) return int(i);
    }
    return -1;
}

// The caller owns the returned context. The options are freed on both paths, because avcodec_open2
// leaves the entries it did not use in the dictionary.
AVCodecContext* OpenDecoder(AVStream* stream, const char* failure) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "threads", "auto", 0);
    const bool opened = context && avcodec_parameters_to_context(context, stream->codecpar) >= 0 &&
                        avcodec_open2(context, codec, &options) >= 0;
    av_dict_free(&options);
    if (!opened) {
        avcodec_free_context(&context);
        throw CKVExcept("%s", failure);
    }
    return context;
}

}  // namespace

MediaPlayback::MediaPlayback(std::shared_ptr<PlaybackControl> playbackControl) : control(std::move(playbackControl)) {}

MediaPlayback::~MediaPlayback() {
    // open() may have thrown halfway and a file may have no sound, so either decoder can be null.
    // Flushing needs a real context, while the free calls below accept null.
    for (AVCodecContext* decoder : {videoDecoder, audioDecoder})
        if (decoder) avcodec_flush_buffers(decoder);
    sws_freeContext(scaler);
    swr_free(&resampler);
    avcodec_free_context(&videoDecoder);
    avcodec_free_context(&audioDecoder);
    avformat_close_input(&input);
}

void MediaPlayback::open() {
    const std::string& path = control->path;
    if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) < 0)
        throw CKVExcept("Could not open file '%s'", path.c_str());
    if (avformat_find_stream_info(input, nullptr) < 0) throw CKVExcept("Failed to retrieve input stream information");

    videoStream = FirstDecodable(input, AVMEDIA_TYPE_VIDEO);
    audioStream = FirstDecodable(input, AVMEDIA_TYPE_AUDIO);
    if (videoStream < 0) throw CKVExcept("No decoder found for video stream");
    AVStream* video = input->streams[videoStream];
    frameRate = PlaybackFrameRate(RateOf(av_guess_frame_rate(input, video, nullptr)), RateOf(video->avg_frame_rate));
    videoTimeBase = av_q2d(video->time_base);
    control->frameRate.store(frameRate);

    videoDecoder = OpenDecoder(video, "Error opening video codec");
    if (hasAudio()) {
        AVStream* audio = input->streams[audioStream];
        audioTimeBaseDen = audio->time_base.den;
        audioTimeBase = audioTimeBaseDen > 0 ? av_q2d(audio->time_base) : 0.0;
        audioDecoder = OpenDecoder(audio, "Error opening audio codec");
    }
    const int width = videoDecoder->width;
    const int height = videoDecoder->height;
    control->width.store(width);
    control->height.store(height);
    control->withLayer([&](CMMFLayer& layer) { layer.setNativeSize({width, height}); });

    // The duration is in microseconds and negative when unknown, which counts as length 0 and
    // turns looping off. A duration of 90,500,000 is published as 90,500 ms.
    if (input->duration < 1) {
        control->lengthMs.store(0);
        control->loop.store(false);
    } else {
        control->lengthMs.store(int32_t(std::min<int64_t>(input->duration / 1000, INT32_MAX)));
    }

    // A format the scaler cannot read leaves it out; such pictures are then not shown.
    scaler = sws_getContext(width, height, videoDecoder->pix_fmt, width, height, AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr,
                            nullptr, nullptr);
    bgra.resize(size_t(std::max(width, 0)) * size_t(std::max(height, 0)) * 4);
    if (hasAudio()) {
        AVChannelLayout from{};
        // Where just the channel count is known, the default layout for it is used, such as stereo
        // for 2. The count is read first because uninit clears it.
        if (av_channel_layout_copy(&from, &audioDecoder->ch_layout) < 0 || from.order == AV_CHANNEL_ORDER_UNSPEC) {
            const int channels = from.nb_channels;
            av_channel_layout_uninit(&from);
            av_channel_layout_default(&from, channels);
        }
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        const bool ready = swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, kSinkRate, &from,
                                               audioDecoder->sample_fmt, audioDecoder->sample_rate, 0, nullptr) >= 0 &&
                           swr_init(resampler) >= 0;
        av_channel_layout_uninit(&from);
        if (!ready) throw CKVExcept("Error initializing audio resample context");
    }
}

// Polls mayPlay() every 5 ms, while a stop event ends the wait at once. The last check catches a
// stop that came while the source was allowed to play.
bool MediaPlayback::pauseWait() {
    while (!control->mayPlay()) {
        audioFrames.freeFrames();
        videoFrames.freeFrames();
        restartSoundPace.store(true);
        if (platform::sys::Event::WaitAny({&control->stop, &playbackStop}, 5) >= 0) return false;
    }
    audioFrames.ensureFrames();
    videoFrames.ensureFrames();
    return !control->stopped() && !playbackStop.IsSet();
}

// Runs on the thread that reads packets, so no packet from the old position is queued between the
// clearing and the move.
void MediaPlayback::seek(int32_t ms) {
    std::lock_guard lock(control->sourceLock);
    videoPackets.clear();
    audioPackets.clear();
    videoFrames.reset();
    audioFrames.reset();
    restartSoundPace.store(true);
    audioClock.store(0.0);
    audioPacketAvailable.Set();
    videoPacketAvailable.Set();
    av_seek_frame(input, -1, int64_t(ms) * 1000, AVSEEK_FLAG_FRAME);
    // A loop back to 0 needs no flush: it queues no empty end packet, so the decoders were not
    // drained and go on taking packets.
    if (ms > 0) {
        const std::pair<AVCodecContext*, std::mutex*> decoders[] = {{videoDecoder, &videoCodecLock},
                                                                     {audioDecoder, &audioCodecLock}};
        for (const auto& [decoder, codecLock] : decoders) {
            if (!decoder) continue;
            // The lock keeps the decoder's thread out of the context during the flush. The
            // callback runs under it too and must not take it again.
            std::lock_guard decoding(*codecLock);
            avcodec_flush_buffers(decoder);
            if (control->onDecoderFlush) control->onDecoderFlush(decoder == videoDecoder ? videoStream : audioStream);
        }
    }
    control->positionMs.store(ms);
}

// A factor of 1000 is one frame's time, so at 25 frames a second 4000 gives 160 ms; a fraction is
// dropped.
uint32_t MediaPlayback::perFrameMs(double factor) const { return uint32_t(factor / frameRate); }

}  // namespace vcapture
