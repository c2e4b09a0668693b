// CPU cost of the audio-file source per second of sound: a 48 kHz AAC file decoded, converted to
// the mixer format and pushed, beside decoding the same file alone; and the cost of converting
// 48 kHz float packets to the mixer format. Figures are CPU milliseconds per second of audio.
#include <benchmark/benchmark.h>
#include <time.h>

#include <atomic>
#include <filesystem>
#include <vector>

#include "audio/audio_context.h"
#include "audio/audio_file.h"
#include "audio/sample_converter.h"
#include "bench/ratio_reporter.h"
#include "platform/audio/fake_backend.h"
#include "platform/sys/clock.h"
#include "platform/sys/event.h"
#include "platform/sys/run_program.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace {

constexpr int kFileSeconds = 10;
constexpr int kAacFrameSamples = 1024;

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A 48 kHz stereo AAC file made once per run with the ffmpeg command.
const std::filesystem::path& AacFile() {
    static const std::filesystem::path file = [] {
        const auto path = std::filesystem::temp_directory_path() / "kv_bench_audio_sources.m4a";
        platform::sys::RunProgramAndWait(platform::sys::FindProgramOnPath("ffmpeg"),
                                         {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                          "sine=f=440:r=48000:d=" + std::to_string(kFileSeconds), "-ac", "2",
                                          "-c:a", "aac", path.string()});
        return path;
    }();
    return file;
}

// The reference: the same file demuxed and decoded, nothing else.
void DecodeOnly_aac48k(benchmark::State& state) {
    for (auto _ : state) {
        const double cpu = ProcessCpuSeconds();
        AVFormatContext* input = nullptr;
        if (avformat_open_input(&input, AacFile().c_str(), nullptr, nullptr) < 0 ||
            avformat_find_stream_info(input, nullptr) < 0) {
            state.SkipWithError("the AAC file does not open");
            return;
        }
        const int stream = av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        const AVCodec* codec = avcodec_find_decoder(input->streams[stream]->codecpar->codec_id);
        AVCodecContext* decoder = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(decoder, input->streams[stream]->codecpar);
        avcodec_open2(decoder, codec, nullptr);
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        int64_t samples = 0;
        while (av_read_frame(input, packet) >= 0) {
            if (packet->stream_index == stream && avcodec_send_packet(decoder, packet) >= 0)
                while (avcodec_receive_frame(decoder, frame) == 0) samples += frame->nb_samples;
            av_packet_unref(packet);
        }
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
        avformat_close_input(&input);
        state.SetIterationTime((ProcessCpuSeconds() - cpu) / (static_cast<double>(samples) / 48000));
    }
}
BENCHMARK(DecodeOnly_aac48k)->UseManualTime()->Unit(benchmark::kMillisecond);

constexpr int32_t kTrack = 0x4000;

// One pass of the file through the source's reader, paced by a clock that never waits. Each push
// is taken out of the mixer at once, as the running mixer keeps a track short; left to grow to
// ten seconds, the track's copying would swamp the figure.
struct PushCounter {
    acapture::CAMixer* mixer = nullptr;
    std::atomic<int> pushes{0};
    int target = 0;
    platform::sys::Event done{true};
    static int64_t OnEvent(uint32_t kind, void*, void* context) {
        auto* self = static_cast<PushCounter*>(context);
        if (kind != acapture::kAudioEventLevel) return 1;
        self->mixer->removeTrack(kTrack);
        if (++self->pushes == self->target) self->done.Set();
        return 1;
    }
};

void Ours_aac48k(benchmark::State& state) {
    platform::audio::SetBackend(std::make_shared<platform::audio::FakeAudioBackend>());
    acapture::CAudioContext context;
    PushCounter counter;
    counter.mixer = context.getMixer();
    counter.target = kFileSeconds * 48000 / kAacFrameSamples;
    context.SetCallback(&PushCounter::OnEvent, &counter);
    context.getMixer()->startManual();
    for (auto _ : state) {
        platform::sys::ManualClock clock;
        acapture::CAudioFile file(&context, context.getMixer(), clock);
        file.setTrackId(kTrack);
        file.setPath(AacFile().c_str());
        counter.pushes = 0;
        counter.done.Reset();
        const double cpu = ProcessCpuSeconds();
        file.start();
        counter.done.Wait();
        const double used = ProcessCpuSeconds() - cpu;
        file.stop();
        state.SetIterationTime(used / (static_cast<double>(counter.target) * kAacFrameSamples / 48000));
    }
    context.getMixer()->stopMixing();
    platform::audio::SetBackend(nullptr);
}
BENCHMARK(Ours_aac48k)->UseManualTime()->Unit(benchmark::kMillisecond);

// The system-audio and decoder path alone: 10 ms packets of 48 kHz float stereo.
void Ours_convertFloat48k(benchmark::State& state) {
    constexpr int kFrames = 480;
    acapture::CSampleConverter converter;
    const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (!converter.setup(stereo, AV_SAMPLE_FMT_FLT, 48000)) {
        state.SkipWithError("the converter does not set up");
        return;
    }
    std::vector<float> packet(kFrames * 2);
    for (size_t i = 0; i < packet.size(); ++i) packet[i] = static_cast<float>((i * 37) % 200) / 200.0f - 0.5f;
    const auto* data = reinterpret_cast<const uint8_t*>(packet.data());
    for (auto _ : state) {
        const double cpu = ProcessCpuSeconds();
        for (int i = 0; i < 100; ++i) benchmark::DoNotOptimize(converter.convert(&data, kFrames));  // one second
        state.SetIterationTime(ProcessCpuSeconds() - cpu);
    }
}
BENCHMARK(Ours_convertFloat48k)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return kvbench::RunWithRatios(argc, argv, "CPU ms per second of audio (ours: decode, convert, push)", {"aac48k"},
                                  "DecodeOnly");
}
