#include "tests/broadcast/media_fixtures.h"

#include <cmath>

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

}  // namespace kvtest
