/*
 * Turns blocks of 16-bit PCM into encoded audio packets, on the thread that calls the entry
 * function. Setup opens the codec, the converter and the sample FIFO, then publishes the stream
 * holder; only after that does the loop take input. Each block is converted and queued, and a
 * frame is encoded whenever the FIFO holds enough samples. Packets go back through the same input
 * interface, stamped with a running sample count.
 */
#include "broadcast/engine/audio_encoder.h"

#include <cstdio>
#include <exception>

#include "broadcast/engine/encoder_holder.h"
#include "broadcast/engine/encoder_poll.h"
#include "broadcast/engine/engine_logger.h"
#include "broadcast/stream_records.h"

namespace bcast {
namespace {

struct SwrDeleter {
    // swr_free wants the address of the pointer and nulls it, which here affects only the local
    // copy.
    void operator()(SwrContext* context) const { swr_free(&context); }
};
struct FifoDeleter {
    void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};

// Planar sample buffers reused from block to block; they grow only when a larger block comes.
class SampleBuffers {
public:
    ~SampleBuffers() { Free(); }
    // Capacity counts samples per channel only, so callers must pass the same channel count and
    // format each time. After a failed allocation the capacity is 0, and the next call tries
    // again.
    uint8_t** Get(int channels, int samples, AVSampleFormat format) {
        if (samples > capacity_) {
            Free();
            if (av_samples_alloc_array_and_samples(&data_, nullptr, channels, samples, format, 0) < 0)
                return nullptr;
            capacity_ = samples;
        }
        return data_;
    }

private:
    void Free() {
        // All planes lie in one allocation that starts at the first pointer, so freeing that
        // releases the samples. The pointer array is a separate allocation and must go second.
        if (data_) av_freep(&data_[0]);
        av_freep(&data_);
        capacity_ = 0;
    }
    uint8_t** data_ = nullptr;
    int capacity_ = 0;
};

// Keeps references to the input and the job, so both must outlive it. SetUp must succeed before
// Loop, which uses the holder, resampler, FIFO and frame without checking them.
class AudioEncoder {
public:
    AudioEncoder(IEncoderInput& input, const AudioEncoderJob& job) : input_(input), job_(job) {}

    bool SetUp();
    void Loop();
    int Blocks() const { return blocks_; }

private:
    void Process(const endata_t& block);
    // Encodes one frame of the encoder's frame size from the FIFO.
    void EncodeFrame(int64_t mediaStamp);

    IEncoderInput& input_;
    const AudioEncoderJob& job_;
    std::shared_ptr<EncoderHolder> holder_;
    std::unique_ptr<SwrContext, SwrDeleter> resampler_;
    std::unique_ptr<AVAudioFifo, FifoDeleter> fifo_;
    FramePtr frame_;
    SampleBuffers converted_;
    int64_t samplesSent_ = 0;
    int64_t packetClock_ = 0;
    int blocks_ = 0;
};

// Returns false at the first failure, leaving the smart pointers to release what was made so far.
// The holder is published only on success.
bool AudioEncoder::SetUp() {
    EngineInfo("Streamer starting");
    const std::string name = LibraryEncoderName(job_.codecName);
    // An empty library name skips the lookup. The missing codec is reported below, after the
    // holder has been made.
    const AVCodec* codec = name.empty() ? nullptr : avcodec_find_encoder_by_name(name.c_str());

    holder_ = EncoderHolder::Create("adts");
    if (!holder_) {
        EngineError("Audio encoder:Failed format name = %s!\n", "adts");
        return false;
    }
    if (!codec || !holder_->AddStream(codec)) {
        if (!codec) {
            EngineError("Audio encoder : Could not open codec");
        } else {
            EngineError("Audio encoder:Failed open new stream ");
        }
        return false;
    }

    AVCodecContext* context = holder_->Codec();
    // Any count other than 2 is treated as mono.
    const int channels = job_.channels == 2 ? 2 : 1;
    context->codec_type = AVMEDIA_TYPE_AUDIO;
    // The mixer's signed 16-bit samples are converted to what the encoder takes (float planar
    // for AAC).
    context->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    context->sample_rate = static_cast<int>(job_.sampleRate);
    // One tick is one sample, so timestamps are plain sample counts. A 1024-sample frame at 48000
    // Hz lasts about 21.3 ms.
    context->time_base = AVRational{1, context->sample_rate};
    av_channel_layout_default(&context->ch_layout, channels);
    context->bit_rate = job_.bitRate;
    // Asks for the codec's setup data in the context's extradata instead of in the packets. It
    // must be set before the codec is opened.
    context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    holder_->UpdateStreamParameters();
    av_dump_format(holder_->Format(), 0, "NUL", 1);

    AVDictionary* options = nullptr;
    // Options without a value are skipped, which leaves the codec's own default in force.
    for (const auto& [key, value] : job_.options)
        if (value) av_dict_set(&options, key.c_str(), value->c_str(), 0);
    const int opened = avcodec_open2(context, codec, &options);
    // Opening leaves the entries the codec did not recognise in the dictionary, so it is freed on
    // success and failure alike.
    av_dict_free(&options);
    if (opened < 0) {
        EngineError("Audio encoder : Could not open codec");
        return false;
    }
    // Repeated because opening the codec fills in fields, such as the extradata, that were not
    // there for the first call.
    holder_->UpdateStreamParameters();

    // Codecs that accept any frame length report 0 here, and 1024 is used for them.
    const int frameSize = context->frame_size > 0 ? context->frame_size : 1024;
    frame_.reset(av_frame_alloc());
    if (!frame_) return false;
    frame_->nb_samples = frameSize;
    frame_->format = context->sample_fmt;
    frame_->sample_rate = context->sample_rate;
    av_channel_layout_copy(&frame_->ch_layout, &context->ch_layout);
    if (av_samples_get_buffer_size(nullptr, channels, frameSize, context->sample_fmt, 0) <= 0 ||
        av_frame_get_buffer(frame_.get(), 0) < 0)
        return false;

    AVChannelLayout inputLayout;
    // Both sides of the converter have the same rate and channel count, so only the sample format
    // changes.
    av_channel_layout_default(&inputLayout, channels);
    SwrContext* resampler = nullptr;
    if (swr_alloc_set_opts2(&resampler, &context->ch_layout, context->sample_fmt,
                            context->sample_rate, &inputLayout, AV_SAMPLE_FMT_S16,
                            static_cast<int>(job_.sampleRate), 0, nullptr) < 0 ||
        swr_init(resampler) < 0) {
        swr_free(&resampler);
        return false;
    }
    resampler_.reset(resampler);
    // Room for four frames is just the starting size; av_audio_fifo_write enlarges the FIFO when
    // needed.
    fifo_.reset(av_audio_fifo_alloc(context->sample_fmt, channels, frameSize * 4));
    if (!fifo_) return false;

    holder_->WriteHeader();
    // Comes last, so whoever receives the holder finds an open codec and a header already written.
    input_.PublishHolder(holder_);
    return true;
}

// Ends on a request or when the poll reports that idling has gone on long enough. GotWork is
// called for each block taken, even one that turns out to hold no samples.
void AudioEncoder::Loop() {
    EncoderPoll poll(job_.idleEndMs);
    // Asked to end, the thread leaves even while input keeps coming.
    while (!input_.EndRequested()) {
        std::shared_ptr<endata_t> block = input_.TakeInput();
        if (!block) {
            if (poll.Idle(input_)) break;
            continue;
        }
        poll.GotWork();
        Process(*block);
        ++blocks_;
    }
}

void AudioEncoder::Process(const endata_t& block) {
    AVCodecContext* context = holder_->Codec();
    const int channels = context->ch_layout.nb_channels;
    // Two bytes per sample and channel: 4096 bytes of stereo make 1024 samples. A null data
    // pointer counts as no samples.
    const int samples = block.data ? static_cast<int>(block.size / (2 * channels)) : 0;
    if (samples <= 0) return;

    // The block is read in place; the converted samples wait in the FIFO until they make a
    // whole encoder frame.
    const int room = swr_get_out_samples(resampler_.get(), samples);
    uint8_t** converted = converted_.Get(channels, room, context->sample_fmt);
    if (!converted) return;
    // One pointer is enough because the input is interleaved, not planar.
    const uint8_t* in[1] = {block.data};
    const int got = swr_convert(resampler_.get(), converted, room, in, samples);
    if (got > 0) av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(converted), got);

    while (av_audio_fifo_size(fifo_.get()) >= frame_->nb_samples) EncodeFrame(block.stamp);
}

void AudioEncoder::EncodeFrame(int64_t mediaStamp) {
    AVCodecContext* context = holder_->Codec();
    // The encoder may still hold a reference to the previous frame's buffer, so it must not be
    // overwritten in place.
    if (av_frame_make_writable(frame_.get()) < 0) return;
    const int frameSize = frame_->nb_samples;
    av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(frame_->data), frameSize);
    // Counts samples handed to the encoder: 0, 1024, 2048 and so on for 1024-sample frames.
    frame_->pts = samplesSent_;
    samplesSent_ += frameSize;

    if (avcodec_send_frame(context, frame_.get()) < 0) {
        EngineTrace("Failed to encode!\n");
        std::printf("audio Failed to encode!\n");
        std::fflush(stdout);
        return;
    }
    // One frame may yield no packet or several, so packets are drained until the encoder asks for
    // more input, which is EAGAIN and not an error.
    for (;;) {
        PacketPtr packet(av_packet_alloc());
        if (!packet) return;
        const int result = avcodec_receive_packet(context, packet.get());
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return;
        if (result < 0) {
            EngineTrace("Failed to encode!\n");
            std::printf("audio Failed to encode!\n");
            std::fflush(stdout);
            return;
        }
        // Skipped before the clock moves, so an empty packet leaves no gap in the timestamps.
        if (packet->size < 1) continue;
        packet->stream_index = holder_->Stream()->index;
        packet->duration = frameSize;
        // The encoder's own timestamps are replaced by a clock that starts at 0 and advances one
        // frame per delivered packet.
        packet->pts = packet->dts = packetClock_;
        packetClock_ += frameSize;
        EngineTrace("Succeeded to encode (A) = %d frame! \tsize:%5d pts=%lld dur-%lld \n",
                    blocks_, packet->size, static_cast<long long>(packet->pts),
                    static_cast<long long>(packet->duration));
        // The packet is moved away, so the trace above has to read its fields first. The block's
        // stamp travels beside it, apart from the sample clock.
        input_.DeliverPacket(mediaStamp, std::move(packet));
    }
}

}  // namespace

// Returns -1 when setup fails. The encoder is destroyed at the end of the try block, so its own
// resources are released before the closed state is reported.
int RunAudioEncoder(IEncoderInput& input, const AudioEncoderJob& job) {
    InitCodecLibrary();
    int result = 0;
    try {
        AudioEncoder encoder(input, job);
        if (encoder.SetUp()) {
            encoder.Loop();
            EngineTrace("audio---------------------------------------------------------------"
                        "---------->%d\n",
                        encoder.Blocks());
        } else {
            result = -1;
        }
    } catch (const std::exception& error) {
        EngineError("Exception: %s\n", error.what());
    }
    EngineInfo("Streaming complete");
    // Reached after success, failed setup and a caught exception alike, so listeners get the
    // closing state in each case.
    EngineReportState(-1, kOutputClosed);
    return result;
}

}  // namespace bcast
