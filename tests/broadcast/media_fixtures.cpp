#include "tests/broadcast/media_fixtures.h"

#include <algorithm>
#include <cmath>
#include <memory>

extern "C" {
#include <libavformat/avformat.h>
}

namespace kvtest {

std::vector<uint8_t> MakeFrame(int width, int height, int frameNumber) {
    std::vector<uint8_t> frame(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* pixel = &frame[(static_cast<size_t>(y) * width + x) * 3];
            pixel[0] = static_cast<uint8_t>(x * 255 / width);   // blue
            pixel[1] = static_cast<uint8_t>(y * 255 / height);  // green
            pixel[2] = 96;                                       // red
        }
    }
    for (int bit = 0; bit < 8; ++bit) {
        const uint8_t value = (frameNumber >> bit) & 1 ? 255 : 0;
        for (int y = 0; y < kCounterSquare; ++y)
            for (int x = bit * kCounterSquare; x < (bit + 1) * kCounterSquare && x < width; ++x)
                for (int c = 0; c < 3; ++c) frame[(static_cast<size_t>(y) * width + x) * 3 + c] = value;
    }
    return frame;
}

int ReadFrameNumber(const AVFrame& picture) {
    int number = 0;
    for (int bit = 0; bit < 8; ++bit) {
        long sum = 0;
        int count = 0;
        for (int y = 8; y < kCounterSquare - 8; ++y)
            for (int x = bit * kCounterSquare + 8; x < (bit + 1) * kCounterSquare - 8; ++x, ++count)
                sum += picture.data[0][y * picture.linesize[0] + x];
        if (sum / count > 128) number |= 1 << bit;
    }
    return number;
}

std::vector<uint8_t> MakeSineBlock(int64_t first, int samples, double frequency, int sampleRate) {
    std::vector<uint8_t> block(static_cast<size_t>(samples) * 4);
    auto* out = reinterpret_cast<int16_t*>(block.data());
    for (int i = 0; i < samples; ++i) {
        const double t = static_cast<double>(first + i) / sampleRate;
        const auto value = static_cast<int16_t>(12000.0 * std::sin(2.0 * M_PI * frequency * t));
        out[2 * i] = value;
        out[2 * i + 1] = value;
    }
    return block;
}

double EstimateFrequency(const std::vector<float>& signal, int sampleRate) {
    int crossings = 0;
    size_t firstCrossing = 0, lastCrossing = 0;
    for (size_t i = 1; i < signal.size(); ++i) {
        if (signal[i - 1] < 0.0f && signal[i] >= 0.0f) {
            if (crossings == 0) firstCrossing = i;
            lastCrossing = i;
            ++crossings;
        }
    }
    if (crossings < 2) return 0.0;
    return (crossings - 1) * static_cast<double>(sampleRate) / (lastCrossing - firstCrossing);
}

Decoded::~Decoded() {
    for (AVFrame* picture : pictures) av_frame_free(&picture);
}

bool DecodePackets(const AVCodecParameters& parameters, const std::vector<AVPacket*>& packets,
                   Decoded& out) {
    const AVCodec* decoder = avcodec_find_decoder(parameters.codec_id);
    if (!decoder) return false;
    AVCodecContext* context = avcodec_alloc_context3(decoder);
    if (!context || avcodec_parameters_to_context(context, &parameters) < 0 ||
        avcodec_open2(context, decoder, nullptr) < 0) {
        avcodec_free_context(&context);
        return false;
    }
    auto drain = [&] {
        for (;;) {
            AVFrame* frame = av_frame_alloc();
            if (avcodec_receive_frame(context, frame) < 0) {
                av_frame_free(&frame);
                return;
            }
            if (context->codec_type == AVMEDIA_TYPE_VIDEO) {
                out.pictures.push_back(frame);
            } else {
                const auto* samples = reinterpret_cast<const float*>(frame->data[0]);
                out.audio.insert(out.audio.end(), samples, samples + frame->nb_samples);
                av_frame_free(&frame);
            }
        }
    };
    for (AVPacket* packet : packets) {
        if (avcodec_send_packet(context, packet) < 0) {
            avcodec_free_context(&context);
            return false;
        }
        drain();
    }
    avcodec_send_packet(context, nullptr);
    drain();
    avcodec_free_context(&context);
    return true;
}

namespace {

// One stream's decoder and the end of its last whole frame.
struct StreamDecoder {
    AVCodecContext* context = nullptr;
    AVRational timeBase{0, 1};
    int64_t start = 0;
    double* end = nullptr;  // where the span of this medium goes
    ~StreamDecoder() { avcodec_free_context(&context); }

    // Takes what the decoder has; false at a fault.
    bool Drain() {
        AVFrame* frame = av_frame_alloc();
        for (;;) {
            const int result = avcodec_receive_frame(context, frame);
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) break;
            if (result < 0 || frame->decode_error_flags || (frame->flags & AV_FRAME_FLAG_CORRUPT)) {
                av_frame_free(&frame);
                return false;
            }
            const int64_t stamp = frame->best_effort_timestamp == AV_NOPTS_VALUE ? 0 : frame->best_effort_timestamp;
            *end = std::max(*end, av_q2d(timeBase) * static_cast<double>(stamp - start + frame->pkt_duration));
            av_frame_unref(frame);
        }
        av_frame_free(&frame);
        return true;
    }
};

}  // namespace

CleanSpan CleanlyDecodedSpan(const std::string& path) {
    CleanSpan span;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return span;
    std::vector<std::unique_ptr<StreamDecoder>> decoders(format->nb_streams);
    if (avformat_find_stream_info(format, nullptr) >= 0) {
        for (unsigned i = 0; i < format->nb_streams; ++i) {
            const AVStream* stream = format->streams[i];
            const AVMediaType type = stream->codecpar->codec_type;
            const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
            if ((type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO) || !codec) continue;
            auto decoder = std::make_unique<StreamDecoder>();
            decoder->context = avcodec_alloc_context3(codec);
            if (!decoder->context || avcodec_parameters_to_context(decoder->context, stream->codecpar) < 0 ||
                avcodec_open2(decoder->context, codec, nullptr) < 0)
                continue;
            decoder->timeBase = stream->time_base;
            decoder->start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
            decoder->end = type == AVMEDIA_TYPE_VIDEO ? &span.video : &span.audio;
            decoders[i] = std::move(decoder);
        }
        AVPacket* packet = av_packet_alloc();
        bool clean = true;
        for (;;) {
            const int result = av_read_frame(format, packet);
            if (result == AVERROR_EOF) break;
            clean = result >= 0 && !(packet->flags & AV_PKT_FLAG_CORRUPT);
            StreamDecoder* decoder = clean ? decoders[static_cast<size_t>(packet->stream_index)].get() : nullptr;
            if (decoder) clean = avcodec_send_packet(decoder->context, packet) >= 0 && decoder->Drain();
            av_packet_unref(packet);
            if (!clean) break;
        }
        av_packet_free(&packet);
        for (auto& decoder : decoders) {
            if (!clean || !decoder) continue;
            avcodec_send_packet(decoder->context, nullptr);
            clean = decoder->Drain();
        }
    }
    avformat_close_input(&format);
    return span;
}

}  // namespace kvtest
