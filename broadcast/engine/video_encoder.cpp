#include "broadcast/engine/video_encoder.h"

#include <cmath>
#include <exception>

#include "broadcast/engine/encoder_poll.h"
#include "broadcast/engine/engine_logger.h"
#include "broadcast/engine/frame_rate_keeper.h"
#include "broadcast/engine/frame_timeline.h"
#include "broadcast/engine/h264_encoder.h"
#include "broadcast/engine/picture_pool.h"
#include "broadcast/stream_records.h"

namespace bcast {
namespace {

// A frame the encoder keeps refusing is dropped after this many attempts, so a failing encoder
// never holds the thread on one frame (and the stop flag is seen again).
constexpr int kMaxEncodeAttempts = 3;

double Rate(int64_t num, int64_t den) {
    return den != 0 ? static_cast<double>(num) / static_cast<double>(den) : 0.0;
}

struct SwsDeleter {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};

class VideoEncoder {
public:
    VideoEncoder(IEncoderInput& input, const VideoEncoderJob& job) : input_(input), job_(job) {}
    ~VideoEncoder() {
        // Scaler and picture go first; the holder (with the encoder) goes with the last muxer.
        // Converted pictures other encoders still hold keep their buffers past the pool.
        scaler_.reset();
        picture_.reset();
        pictures_.reset();
    }

    bool SetUp();
    void Loop();
    int Encoded() const { return encoded_; }

private:
    // The block converted to the encoder's picture format, shared by every encoder of that
    // format and size; null when it could not be made.
    std::shared_ptr<const AVFrame> Converted(endata_t& frame);
    // Encodes the frame as one more picture of the output, trying again on a failure. A repeat
    // carries the same media time, but never the start-of-period mark 0: `stamp` becomes 1.
    void EncodeWithRetries(endata_t& frame, int64_t& stamp, FrameTimeline& timeline);
    // Sends the frame to the encoder and delivers what comes out; false on a failure.
    bool Encode(endata_t& frame, int64_t mediaStamp);
    void Deliver(PacketPtr packet, int64_t mediaStamp);

    IEncoderInput& input_;
    const VideoEncoderJob& job_;
    std::shared_ptr<EncoderHolder> holder_;
    FramePtr picture_;
    std::unique_ptr<SwsContext, SwsDeleter> scaler_;
    std::unique_ptr<PicturePool> pictures_;  // the converted pictures' buffers
    int64_t frameCounter_ = 0;
    int64_t packetClock_ = 0;
    int encoded_ = 0;
    bool keyFrameWanted_ = false;  // a request taken but not yet sent with a picture
};

bool VideoEncoder::SetUp() {
    OpenedH264Encoder opened = OpenH264EncoderInHolder(job_.output, true);
    if (!opened.holder) return false;
    if (opened.openResult < 0) {
        EngineError("Video encoder : Could not open codec");
        return false;
    }
    holder_ = std::move(opened.holder);
    AVCodecContext* context = holder_->Codec();

    picture_.reset(av_frame_alloc());
    if (!picture_) {
        EngineError("Video encoder : Could not allocate video frame");
        return false;
    }
    // A requested key frame must be one a decoder can start at (an IDR picture), not only an
    // intra picture; the option has one of these names where an encoder has it. Should an
    // encoder still make a plain intra picture, a new output waits for its next key packet.
    for (const char* name : {"forced-idr", "forced_idr"}) av_opt_set_int(context->priv_data, name, 1, 0);
    scaler_.reset(sws_getContext(static_cast<int>(job_.inputWidth),
                                 static_cast<int>(job_.inputHeight), AV_PIX_FMT_BGR24,
                                 context->width, context->height, context->pix_fmt, SWS_BICUBIC,
                                 nullptr, nullptr, nullptr));
    if (!scaler_) {
        EngineError("Could not create sws_ctx");
        return false;
    }
    pictures_ = std::make_unique<PicturePool>(context->pix_fmt, context->width, context->height);
    holder_->WriteHeader();
    input_.PublishHolder(holder_);
    return true;
}

void VideoEncoder::Loop() {
    FrameRateKeeper keeper(Rate(job_.inputRateNum, job_.inputRateDen),
                           Rate(job_.output.rateNum, job_.output.rateDen));
    FrameTimeline timeline(Rate(job_.output.rateNum, job_.output.rateDen));
    EncoderPoll poll(job_.idleEndMs);
    const size_t frameBytes = static_cast<size_t>(job_.inputWidth * job_.inputHeight * 3);
    // Asked to end, the thread leaves even while input keeps coming.
    while (!input_.EndRequested()) {
        std::shared_ptr<endata_t> frame = input_.TakeInput();
        if (!frame) {
            if (poll.Idle(input_)) break;
            continue;
        }
        poll.GotWork();
        // A block that cannot hold a whole frame of the input size is not a frame.
        if (!frame->data || frame->size < frameBytes) continue;

        int64_t stamp = frame->stamp;
        // The picture carries the time it was composed: a gap before it is filled with it, and
        // a picture the output has already passed is dropped.
        const int fill = timeline.Before(stamp);
        if (fill < 0) continue;
        for (int i = 0; i < fill; ++i) EncodeWithRetries(*frame, stamp, timeline);
        for (;;) {
            const auto decision = keeper.Decide();
            if (decision == FrameRateKeeper::Decision::kDrop) break;
            EncodeWithRetries(*frame, stamp, timeline);
            if (decision == FrameRateKeeper::Decision::kEncodeOnce) break;
        }
    }
}

void VideoEncoder::EncodeWithRetries(endata_t& frame, int64_t& stamp, FrameTimeline& timeline) {
    bool sent = false;
    for (int attempt = 0; attempt < kMaxEncodeAttempts && !sent; ++attempt) {
        sent = Encode(frame, stamp);
        if (!sent) EngineTrace("Failed to encode!\n");
    }
    if (sent) {
        ++encoded_;
        timeline.Encoded();
    }
    if (stamp < 1) stamp = 1;
}

std::shared_ptr<const AVFrame> VideoEncoder::Converted(endata_t& frame) {
    const AVCodecContext* context = holder_->Codec();
    const int64_t key = (int64_t(context->pix_fmt) << 40) | (int64_t(context->width) << 20) | context->height;
    auto made = frame.Derived(key, [&]() -> std::shared_ptr<const void> {
        FramePtr picture(av_frame_alloc());
        if (!picture) return nullptr;
        if (!pictures_->Fill(*picture)) {
            EngineError("Video encoder : Could not allocate raw picture buffer");
            return nullptr;
        }
        const uint8_t* sourcePlanes[1] = {frame.data};
        const int sourceStrides[1] = {static_cast<int>(job_.inputWidth * 3)};
        sws_scale(scaler_.get(), sourcePlanes, sourceStrides, 0, static_cast<int>(job_.inputHeight),
                  picture->data, picture->linesize);
        return std::shared_ptr<const AVFrame>(picture.release(), [](const AVFrame* f) {
            AVFrame* owned = const_cast<AVFrame*>(f);
            av_frame_free(&owned);
        });
    });
    return std::static_pointer_cast<const AVFrame>(made);
}

bool VideoEncoder::Encode(endata_t& frame, int64_t mediaStamp) {
    AVCodecContext* context = holder_->Codec();
    const std::shared_ptr<const AVFrame> converted = Converted(frame);
    // The encoder gets its own reference to the shared, never written picture.
    av_frame_unref(picture_.get());
    if (!converted || av_frame_ref(picture_.get(), converted.get()) < 0) return false;
    picture_->pts = frameCounter_++;
    keyFrameWanted_ = keyFrameWanted_ || input_.TakeKeyFrameRequest();
    picture_->pict_type = keyFrameWanted_ ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    if (avcodec_send_frame(context, picture_.get()) < 0) return false;
    keyFrameWanted_ = false;
    for (;;) {
        PacketPtr packet(av_packet_alloc());
        if (!packet) return false;
        const int result = avcodec_receive_packet(context, packet.get());
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
        if (result < 0) return false;
        if (packet->size > 0) Deliver(std::move(packet), mediaStamp);
    }
}

void VideoEncoder::Deliver(PacketPtr packet, int64_t mediaStamp) {
    AVCodecContext* context = holder_->Codec();
    const AVStream* stream = holder_->Stream();
    packet->stream_index = stream->index;
    EngineTrace("Succeeded to encode (V) frame! \tsize:%5d pts=%lld dur=%lld\n", packet->size,
                static_cast<long long>(packet->pts), static_cast<long long>(packet->duration));
    int64_t duration = 0;
    if (context->time_base.num != 0 && context->time_base.den != 0) {
        const double ticks = static_cast<double>(stream->time_base.den) * context->ticks_per_frame *
                             context->time_base.num /
                             (static_cast<double>(stream->time_base.num) * context->time_base.den);
        duration = std::llround(ticks);
    }
    packet->duration = duration;
    packet->pts = packet->dts = packetClock_;
    packetClock_ += duration;
    input_.DeliverPacket(mediaStamp, std::move(packet));
}

}  // namespace

int RunVideoEncoder(IEncoderInput& input, const VideoEncoderJob& job) {
    EngineTrace("Video encoder starting");
    InitCodecLibrary();
    int result = 0;
    try {
        VideoEncoder encoder(input, job);
        if (encoder.SetUp()) {
            encoder.Loop();
            EngineTrace("video---------------------------------------------------------------"
                        "------------->%d\n",
                        encoder.Encoded());
        } else {
            result = -1;
        }
    } catch (const std::exception& error) {
        EngineError("Error: %s", error.what());
    }
    EngineTrace("Video encoder : End work");
    EngineReportState(-1, kOutputClosed);
    return result;
}

}  // namespace bcast
