#include "audio/audio_file_reader.h"

#include <algorithm>
#include <memory>
#include <span>

#include "audio/amixer.h"
#include "audio/sample_converter.h"
#include "platform/sys/debug_output.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
}

namespace acapture {

namespace {

// A file that gives nothing to play (read failures, or end-of-file turns without one decoded
// frame between them) is retried with growing pauses, then given up.
constexpr uint32_t kFirstBackOffMs = 10;
constexpr uint32_t kLongestBackOffMs = 500;
constexpr int kIdleTurnsBeforeGivingUp = 8;

struct InputCloser {
    void operator()(AVFormatContext* input) const { avformat_close_input(&input); }
};
struct DecoderFreer {
    void operator()(AVCodecContext* decoder) const { avcodec_free_context(&decoder); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

std::string ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

class Reader {
public:
    Reader(const platform::sys::StopToken& stop, AudioFilePlayback& playback)
        : stop_(stop), playback_(playback), clock_(*playback.clock) {}

    void run() {
        if (open()) play();
    }

private:
    bool keepGoing() const { return playback_.running && !stop_.StopRequested(); }

    // Each failure is written as the one text that names it.
    bool open() {
        AVFormatContext* input = nullptr;
        // The file protocol always: a path is a file, never an address or another protocol.
        const std::string url = "file:" + playback_.path;
        const bool opened = avformat_open_input(&input, url.c_str(), nullptr, nullptr) >= 0;
        input_.reset(input);
        frame_.reset(av_frame_alloc());
        packet_.reset(av_packet_alloc());
        if (!opened) return fail("Error opening the file! \n");
        if (!frame_ || !packet_) return fail("Error allocating the frame! \n");
        if (avformat_find_stream_info(input_.get(), nullptr) < 0) return fail("Error finding the stream info! \n");
        const auto streams = std::span(input_->streams, input_->nb_streams);
        const auto audio = std::find_if(streams.begin(), streams.end(), [](const AVStream* s) {
            return s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
        });
        if (audio == streams.end()) return fail("Could not find any audio stream in the file! \n");
        stream_ = (*audio)->index;
        const AVCodec* codec = avcodec_find_decoder((*audio)->codecpar->codec_id);
        if (!codec) return fail("Couldn't find a proper decoder! \n");
        decoder_.reset(avcodec_alloc_context3(codec));
        if (!decoder_ || avcodec_parameters_to_context(decoder_.get(), (*audio)->codecpar) < 0 ||
            avcodec_open2(decoder_.get(), codec, nullptr) < 0)
            return fail("Couldn't open the context with the decoder! \n");
        if (input_->duration != AV_NOPTS_VALUE) playback_.durationMs = input_->duration / 1000;
        return true;
    }

    bool fail(const char* text) {
        platform::sys::DebugOutput(text);
        return false;
    }

    void play() {
        startNs_ = clock_.Ns();
        while (keepGoing()) {
            const int result = av_read_frame(input_.get(), packet_.get());
            if (result < 0) {
                // The end of the file starts it over; any other failure spoils only this turn.
                if (result == AVERROR_EOF || (input_->pb && avio_feof(input_->pb)))
                    av_seek_frame(input_.get(), -1, 0, AVSEEK_FLAG_BACKWARD);
                if (!backOffWhenIdle()) return;
                continue;
            }
            const int64_t target = playback_.seekTarget.exchange(AudioFilePlayback::kNoSeek);
            if (target != AudioFilePlayback::kNoSeek)
                av_seek_frame(input_.get(), -1, target * 1000, AVSEEK_FLAG_ANY);
            if (packet_->stream_index == stream_) decode(packet_.get());
            av_packet_unref(packet_.get());
        }
        drain();
    }

    // False when the file has given nothing to play for too long.
    bool backOffWhenIdle() {
        if (decodedSinceIdle_) {
            decodedSinceIdle_ = false;
            idleTurns_ = 0;
            return true;
        }
        if (++idleTurns_ >= kIdleTurnsBeforeGivingUp) return fail("Nothing to play in the file! \n");
        stop_.SleepFor(std::min(kLongestBackOffMs, kFirstBackOffMs << (idleTurns_ - 1)));
        return true;
    }

    void decode(const AVPacket* packet) {
        if (avcodec_send_packet(decoder_.get(), packet) < 0) return;
        while (avcodec_receive_frame(decoder_.get(), frame_.get()) == 0) {
            decodedSinceIdle_ = true;
            deliver(*frame_);
            av_frame_unref(frame_.get());
        }
    }

    void deliver(const AVFrame& frame) {
        if (!converter_.isReady() && !setUpConverter()) {
            platform::sys::DebugOutput("swr_init: Failed to initialize the resampling context");
            return;
        }
        const int c = converter_.convert(frame.extended_data, frame.nb_samples);
        if (c < 0) {
            platform::sys::DebugOutput("swr_convert: Error while converting " + ErrorText(c));
            return;
        }
        const AudioLevelInfo info{3, playback_.name.c_str(), nullptr, 0.0f};
        playback_.mixer->pushSamples(playback_.track, converter_.output(),
                                     static_cast<size_t>(c) * CSampleConverter::kOutBytesPerSample, &info, false);
        pace(frame.nb_samples, frame.sample_rate);
    }

    bool setUpConverter() {
        AVChannelLayout layout{};
        // Files that do not say which channels they carry get the usual layout for the count.
        if (decoder_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&layout, decoder_->ch_layout.nb_channels);
        else if (av_channel_layout_copy(&layout, &decoder_->ch_layout) < 0)
            return false;
        const bool ready = converter_.setup(layout, decoder_->sample_fmt, decoder_->sample_rate);
        av_channel_layout_uninit(&layout);
        return ready;
    }

    // Played samples count from the start of playback and are never reset, so a loop back to the
    // beginning or a seek keeps real-time speed measured from start.
    void pace(int samples, int rate) {
        if (rate <= 0) return;
        played_ += samples;
        const auto dueMs = static_cast<int64_t>(1000.0 / rate * static_cast<double>(played_));
        const int64_t elapsedMs = (clock_.Ns() - startNs_) / 1000000;
        if (dueMs > elapsedMs) clock_.WaitUntil(stop_.StopEvent(), startNs_ + dueMs * 1000000);
    }

    // Frames the decoder still holds at the end are taken out and dropped.
    void drain() {
        if (!(decoder_->codec->capabilities & AV_CODEC_CAP_DELAY)) return;
        if (avcodec_send_packet(decoder_.get(), nullptr) < 0) return;
        while (avcodec_receive_frame(decoder_.get(), frame_.get()) == 0) av_frame_unref(frame_.get());
    }

    const platform::sys::StopToken& stop_;
    AudioFilePlayback& playback_;
    platform::sys::IClock& clock_;
    std::unique_ptr<AVFormatContext, InputCloser> input_;
    std::unique_ptr<AVCodecContext, DecoderFreer> decoder_;
    std::unique_ptr<AVFrame, FrameFreer> frame_;
    std::unique_ptr<AVPacket, PacketFreer> packet_;
    int stream_ = -1;
    CSampleConverter converter_;
    int64_t startNs_ = 0;
    int64_t played_ = 0;
    bool decodedSinceIdle_ = false;
    int idleTurns_ = 0;
};

}  // namespace

void PlayAudioFile(const platform::sys::StopToken& stop, AudioFilePlayback& playback) {
    Reader(stop, playback).run();
    playback.running = false;
}

}  // namespace acapture
