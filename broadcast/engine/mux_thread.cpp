#include "broadcast/engine/mux_thread.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "base/logfile.h"
#include "broadcast/engine/encoder_holder.h"
#include "broadcast/engine/engine_logger.h"
#include "broadcast/engine/engine_threads.h"
#include "broadcast/engine/mp4_finish.h"
#include "broadcast/engine/mux_destination.h"
#include "broadcast/engine/mux_rules.h"
#include "broadcast/engine/server.h"
#include "broadcast/engine/websocket_io.h"
#include "broadcast/output_failure.h"
#include "broadcast/stream_records.h"
#include "platform/sys/clock.h"
#include "platform/sys/event.h"

namespace bcast {
namespace {

constexpr int kMaxFailures = 100;
constexpr int64_t kWaitingIdleMs = 3000;
constexpr int64_t kPeriodStartWaitMs = 3000;
constexpr uint32_t kFlushIntervalMs = 3600000;
// Once an output is asked to stop, or has failed, what is left to send (the queued packets, the
// trailer, the close) gets this long in all; then the connection is dropped.
constexpr int64_t kFinishBoundMs = 2000;
// The longest single wait: idle limits can be far longer.
constexpr int64_t kLongestWaitMs = 60000;
constexpr int64_t kDroppedLogIntervalMs = 60000;

int64_t NowMs() { return platform::sys::MonotonicNs() / 1000000; }

// Every file the muxer opens itself (the slaves of "tee") goes through here: network protocols
// only, with the time-out and the server certificate check.
int OpenNetworkOnly(AVFormatContext* context, AVIOContext** io, const char* url, int flags,
                    AVDictionary** options) {
    AVDictionary* merged = nullptr;
    if (options) av_dict_copy(&merged, *options, 0);
    for (const auto& [name, value] : NetworkOpenOptions()) av_dict_set(&merged, name.c_str(), value.c_str(), 0);
    const int result = avio_open2(io, url, flags, &context->interrupt_callback, &merged);
    if (options) {
        av_dict_free(options);
        *options = merged;
    } else {
        av_dict_free(&merged);
    }
    return result;
}

// One output's muxer, run on its mux thread. It waits on the output's work event (packets
// queued, holders published, a stop) and never sleeps on a guess. FFmpeg's waits on the network
// ask Interrupted(), so that a stop also ends a write that the receiver no longer takes.
class MuxSession {
public:
    MuxSession(std::shared_ptr<server> configuration, int32_t id, const platform::sys::StopToken& token)
        : configuration_(std::move(configuration)), id_(id), token_(token) {}
    ~MuxSession() { avformat_free_context(context_); }

    void Run() {
        if (configuration_) {
            output_ = configuration_->ServerFindOutput(id_);
            restream_ = configuration_->IsRestream();
        }
        if (output_) {
            EngineTrace("Begin work server mux! id=%d", id_);
            if (!restream_) EngineReportState(id_, kOutputOpening);
            destination_ = ChooseMuxDestination(output_->Url(), output_->FormatName(), restream_);
            if (WaitForEncoders() && SetUp()) WriteLoop();
        }
        Finish();
    }

private:
    enum class Step { kTaken, kNothing, kEnd };

    bool Stopped() const {
        return token_.StopRequested() || configuration_->Stopped() || output_->Stopped();
    }

    // Waits up to timeoutMs for the output's work event (or the thread's own stop).
    void WaitForWork(int64_t timeoutMs) {
        if (token_.StopRequested()) return;
        const auto wait = static_cast<uint32_t>(std::clamp<int64_t>(timeoutMs, 0, kLongestWaitMs));
        platform::sys::Event::WaitAny({&output_->WorkEvent(), &token_.StopEvent()}, wait);
    }

    // Why the destination failed, for the user, noted before the error is reported.
    void NoteFailure(int averror) {
        const bool file = destination_.kind == DestinationKind::kFile && !restream_;
        NoteOutputFailure(id_, file ? DescribeFileFailure(averror, destination_.path)
                                    : DescribeNetworkFailure(averror, destination_.path));
    }

    static int Interrupt(void* opaque) { return static_cast<MuxSession*>(opaque)->Interrupted() ? 1 : 0; }

    // Before the header is written a stop ends a wait at once: there is nothing to finish. After
    // it, a stop starts the finishing bound, and waits end once that has passed.
    bool Interrupted() {
        if (finishBy_ == 0) {
            if (!Stopped()) return false;
            if (!headerWritten_) return true;
            StartFinishing();
        }
        return NowMs() >= finishBy_;
    }

    void StartFinishing() {
        if (finishBy_ == 0) finishBy_ = NowMs() + kFinishBoundMs;
    }

    bool WaitForEncoders() {
        while (!Stopped()) {
            audioHolder_ = configuration_->Input('a').Holder();
            videoHolder_ = configuration_->Input('v').Holder();
            if (audioHolder_ && videoHolder_) return true;
            WaitForWork(kLongestWaitMs);
        }
        return false;
    }

    // The output stream for the holder's first stream of the medium; null after logging why.
    AVStream* AddStream(const EncoderHolder& holder, AVMediaType type) {
        AVStream* source = nullptr;
        for (unsigned i = 0; i < holder.Format()->nb_streams && !source; ++i)
            if (holder.Format()->streams[i]->codecpar->codec_type == type) source = holder.Format()->streams[i];
        const AVCodecContext* codec = holder.Codec();
        AVStream* stream = source && codec ? avformat_new_stream(context_, codec->codec) : nullptr;
        if (!stream) {
            EngineErrorOutput(id_, kOutputError, "Failed allocating output stream");
            unspecifiedError_ = true;
            return nullptr;
        }
        if (avcodec_parameters_from_context(stream->codecpar, codec) < 0) {
            EngineErrorOutput(id_, kOutputError,
                              "Failed to copy context from input to output stream codec context");
            return nullptr;
        }
        stream->codecpar->codec_tag = 0;
        stream->time_base = source->time_base;
        return stream;
    }

    // An open or a header that a stop cut short is no failure to report.
    bool OpenDestination() {
        const char* shown = destination_.shownName.c_str();
        if (destination_.kind == DestinationKind::kWebSocket) {
            std::string why;
            websocket_ = WebSocketIo::Open(destination_.openUrl, OutputCaFile(), context_->interrupt_callback, why);
            if (!websocket_) {
                EngineTraceOutput(id_, kOutputError, "WebSocket: %s", why.c_str());
                if (!Stopped()) EngineErrorOutput(id_, kOutputError, "Could not open output file '%s'", shown);
                return false;
            }
            context_->pb = websocket_->Context();
            context_->flags |= AVFMT_FLAG_CUSTOM_IO;
            return true;
        }
        if (destination_.kind == DestinationKind::kTee) context_->io_open = &OpenNetworkOnly;
        if (context_->oformat->flags & AVFMT_NOFILE) return true;
        AVDictionary* options = nullptr;
        for (const auto& [name, value] : destination_.options) av_dict_set(&options, name.c_str(), value.c_str(), 0);
        const int result = avio_open2(&context_->pb, destination_.openUrl.c_str(), AVIO_FLAG_WRITE,
                                      &context_->interrupt_callback, &options);
        av_dict_free(&options);
        if (result < 0) {
            char why[AV_ERROR_MAX_STRING_SIZE] = {};
            av_strerror(result, why, sizeof why);
            EngineTraceOutput(id_, kOutputError, "Open failed: %s", why);
            if (!Stopped()) {
                NoteFailure(result);
                EngineErrorOutput(id_, kOutputError, "Could not open output file '%s'", shown);
            }
            return false;
        }
        return true;
    }

    bool SetUp() {
        const char* format = destination_.formatName.empty() ? nullptr : destination_.formatName.c_str();
        if (avformat_alloc_output_context2(&context_, nullptr, format, destination_.path.c_str()) < 0 ||
            !context_) {
            EngineErrorOutput(id_, kOutputError, "Could not create output context");
            unspecifiedError_ = true;
            return false;
        }
        context_->interrupt_callback = AVIOInterruptCB{&MuxSession::Interrupt, this};
        audioOut_ = AddStream(*audioHolder_, AVMEDIA_TYPE_AUDIO);
        if (!audioOut_) return false;
        videoOut_ = AddStream(*videoHolder_, AVMEDIA_TYPE_VIDEO);
        if (!videoOut_) return false;

        EngineTrace("==========Output Information==========\n");
        av_dump_format(context_, 0, destination_.shownName.c_str(), 1);
        EngineTrace("======================================\n");

        if (!OpenDestination()) return false;
        AVDictionary* headerOptions = nullptr;
        av_dict_set(&headerOptions, "async", "1", 0);
        av_dict_set(&headerOptions, "vsync", "2", 0);
        for (const auto& [name, value] : ContainerHeaderOptions(context_->oformat))
            av_dict_set(&headerOptions, name.c_str(), value.c_str(), 0);
        const int result = avformat_write_header(context_, &headerOptions);
        av_dict_free(&headerOptions);
        if (result < 0) {
            if (!Stopped()) {
                NoteFailure(result);
                EngineErrorOutput(id_, kOutputError, "Error occurred when opening output file '%s'",
                                  destination_.shownName.c_str());
            }
            return false;
        }
        headerWritten_ = true;
        lastFlushTick_ = platform::sys::GetTickCount();
        output_->MarkWritingStarted(lastFlushTick_);
        // The output takes packets from now on; on an encode that is already running, its next
        // picture is made a key frame so that the output starts with it.
        configuration_->RequestKeyFrame();
        if (!restream_) EngineReportState(id_, kOutputOpened);
        return true;
    }

    // After a start-of-period packet: drops the other medium's packets up to and including its
    // own start-of-period packet. False when it does not come in time (or at once when the
    // output is being drained: nothing more will come).
    bool DiscardUntilPeriodStart(char kind, bool draining) {
        const int64_t start = NowMs();
        for (;;) {
            if (kind == 'a' ? output_->PeekAudio() : output_->PeekVideo()) {
                auto taken = output_->TakeFront(kind);
                if (taken && taken->mediaStamp == 0) {
                    (kind == 'a' ? lastAudioMedia_ : lastVideoMedia_) = 0;
                    return true;
                }
                continue;
            }
            const int64_t waited = NowMs() - start;
            if (draining || Stopped() || waited >= kPeriodStartWaitMs) return false;
            WaitForWork(kPeriodStartWaitMs - waited);
        }
    }

    // A new streaming period starts its stamps at 0. An encoder can give several packets the
    // stamp of one block, so only a return to 0 counts, not a repeated 0.
    static bool PeriodStarts(int64_t mediaStamp, bool taken, int64_t& previous) {
        const bool starts = mediaStamp == 0 && taken && previous != 0;
        previous = mediaStamp;
        return starts;
    }

    // Restamps the packet on the output's own time line. False ends the thread.
    bool Restamp(packet_t& record, AVPacket& packet, bool video, bool draining) {
        if (!video) {
            if (PeriodStarts(record.mediaStamp, audioTaken_, lastAudioMedia_)) {
                flushRequested_ = true;
                if (!DiscardUntilPeriodStart('v', draining)) return false;
            }
            audioTaken_ = true;
            if (packet.pts >= 0) {
                packet.pts = packet.dts = nextAudio_;
                lastAudio_ = nextAudio_;
                nextAudio_ += packet.duration;
            }
            return true;
        }
        if (!videoTaken_)
            idleLimitSeconds_ = IdleLimitSeconds(videoHolder_->Codec()->width,
                                                 videoHolder_->Codec()->height, OutputRate());
        if (PeriodStarts(record.mediaStamp, videoTaken_, lastVideoMedia_)) {
            flushRequested_ = true;
            if (!DiscardUntilPeriodStart('a', draining)) return false;
        }
        videoTaken_ = true;
        packet.pts = packet.dts = nextVideo_;
        lastVideo_ = nextVideo_;
        nextVideo_ += packet.duration;
        return true;
    }

    double OutputRate() const {
        const StreamFormat& format = configuration_->Settings().format;
        return format.frameRateDen ? static_cast<double>(format.frameRateNum) / format.frameRateDen : 0.0;
    }

    // After an empty take: waits for packets. False when the output has waited too long: a live
    // stream may pause its input, a file output is done when its input stops.
    bool WaitForPackets() {
        const int64_t idleMs = NowMs() - idleSince_;
        int64_t limitMs = idleLimitSeconds_ * 1000;
        if (destination_.formatName != "flv" && !restream_) limitMs = std::min(limitMs, kWaitingIdleMs);
        if (idleMs > limitMs) return false;
        WaitForWork(limitMs - idleMs + 1);
        return true;
    }

    // The backlog rule: true when the packet is to be dropped.
    bool CutBacklog(bool video) {
        if (!video) return skip_ > 0;
        if (skip_ == 0) skip_ = BacklogSkipCount(output_->QueueSize('v'), BacklogDivisor(OutputRate()));
        if (skip_ == 0) return false;
        if (--skip_ > 0) return true;
        flushRequested_ = true;
        return false;
    }
    // Counts and writes one packet. False ends the thread.
    bool Write(AVPacket& packet, bool video) {
        auto& counters = output_->Counters();
        ++counters[kCounterPackets];
        const AVRational from = (video ? videoHolder_ : audioHolder_)->Stream()->time_base;
        AVStream* to = video ? videoOut_ : audioOut_;
        constexpr auto rounding = static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX);
        packet.pts = av_rescale_q_rnd(packet.pts, from, to->time_base, rounding);
        packet.dts = av_rescale_q_rnd(packet.dts, from, to->time_base, rounding);
        packet.duration = av_rescale_q(packet.duration, from, to->time_base);
        packet.pos = -1;
        packet.stream_index = to->index;
        const char tag = video ? 'V' : 'A';
        if (packet.size < 1) {
            EngineWarnOutput(id_, "(%c) Empty packet: pts:%lld", tag, static_cast<long long>(packet.pts));
            if (++failures_ <= kMaxFailures) return true;
            EngineErrorOutput(id_, kOutputError, "Too many empty packets. The muxing thread will be stopped.");
            failed_ = true;
            return false;
        }
        counters[video ? kCounterVideoBytes : kCounterAudioBytes] += static_cast<uint64_t>(packet.size);
        counters[video ? kCounterIntervalVideoBytes : kCounterIntervalAudioBytes] +=
            static_cast<uint64_t>(packet.size);
        EngineTraceOutput(id_, 3, "(%c)Write 1 Packet. size:%5d\tpts:%lld\tdur:%lld num_frames=%d", tag,
                          packet.size, static_cast<long long>(packet.pts),
                          static_cast<long long>(packet.duration), static_cast<int>(counters[kCounterPackets]));
        int result = av_write_frame(context_, &packet);
        // Writes go through the I/O buffer: a destination that fails shows in its error state.
        if (result >= 0 && context_->pb && context_->pb->error < 0) result = context_->pb->error;
        if (result >= 0) {
            failures_ = 0;
            return true;
        }
        ++counters[kCounterFailedWrites];
        char why[1024] = {};
        av_strerror(result, why, sizeof why);
        EngineTraceOutput(id_, kOutputError, "Error muxing packet: %s", why);
        if (++failures_ <= kMaxFailures) return true;
        NoteFailure(result);
        EngineErrorOutput(id_, kOutputError, "Too many muxing errors. The muxing thread will be stopped.");
        failed_ = true;
        return false;
    }

    // Before anything is written: drops the video ahead of the output's first key frame and the
    // sound older than that frame, so that a late output starts where a viewer can decode it.
    // False while the key frame, or sound to go with it, is still to come; when draining, the
    // sound is not waited for.
    bool StartsAtKeyFrame(bool draining) {
        if (started_) return true;
        while (const packet_t* front = output_->PeekVideo()) {
            if (front->KeyFrame()) break;
            output_->TakeFront('v');
            // Data flows: a picture group longer than the idle limit must not end the output.
            idleSince_ = NowMs();
        }
        const packet_t* key = output_->PeekVideo();
        if (!key) return false;
        while (const packet_t* front = output_->PeekAudio()) {
            if (front->mediaStamp >= key->mediaStamp) break;
            output_->TakeFront('a');
        }
        started_ = draining || output_->PeekAudio() != nullptr;
        return started_;
    }

    // Takes the next packet in time order (the medium that is behind; audio first while both
    // stand equal) and writes it, or drops it by the pause and backlog rules. While draining, a
    // medium whose queue is empty no longer holds the other back.
    Step WriteNext(bool draining) {
        if (!StartsAtKeyFrame(draining)) return Step::kNothing;
        bool video = av_compare_ts(lastAudio_, audioHolder_->Stream()->time_base, lastVideo_,
                                   videoHolder_->Stream()->time_base) > 0;
        std::unique_ptr<packet_t> record = output_->TakeFront(video ? 'v' : 'a');
        if (!record && draining) {
            video = !video;
            record = output_->TakeFront(video ? 'v' : 'a');
        }
        AVPacket* packet = record ? record->Restore() : nullptr;
        if (!packet) return Step::kNothing;
        if (!Restamp(*record, *packet, video, draining)) return Step::kEnd;
        idleSince_ = NowMs();
        // Paused: the packet still moved the time line, so the stamps jump on resume. The
        // pictures after a pause refer to ones that were not written: the picture goes on at the
        // next key frame (the engine asks for one as the output resumes).
        if (!output_->WritingEnabled()) {
            resumeAtKeyFrame_ = true;
            return Step::kTaken;
        }
        if (video && resumeAtKeyFrame_) {
            if (!record->KeyFrame()) return Step::kTaken;
            resumeAtKeyFrame_ = false;
        }
        if (CutBacklog(video)) return Step::kTaken;
        const uint32_t now = platform::sys::GetTickCount();
        if (flushRequested_ || now - lastFlushTick_ > kFlushIntervalMs) {
            flushRequested_ = false;
            lastFlushTick_ = now;
            av_write_frame(context_, nullptr);
        }
        return Write(*packet, video) ? Step::kTaken : Step::kEnd;
    }

    // Once a minute while the count grows: how many pictures this output lost to a slow encoder.
    void LogDroppedPictures() {
        const int64_t now = NowMs();
        if (now - droppedLoggedAt_ < kDroppedLogIntervalMs) return;
        const uint64_t dropped = output_->Counters()[kCounterDroppedPictures];
        if (dropped == droppedLogged_) return;
        droppedLoggedAt_ = now;
        droppedLogged_ = dropped;
        g_logfile.PrintA("Output %d: %llu frames dropped: the encoder falls behind", id_,
                         static_cast<unsigned long long>(dropped));
    }

    void WriteLoop() {
        idleSince_ = NowMs();
        droppedLoggedAt_ = NowMs() - kDroppedLogIntervalMs;
        while (!Stopped()) {
            LogDroppedPictures();
            const Step step = WriteNext(false);
            if (step == Step::kEnd) return;
            if (step == Step::kNothing && !WaitForPackets()) return;
        }
        // Asked to stop: what is queued still goes out, in time order, within the finishing
        // bound, unless the destination fails.
        StartFinishing();
        const uint64_t failedBefore = output_->Counters()[kCounterFailedWrites];
        while (NowMs() < finishBy_ && output_->Counters()[kCounterFailedWrites] == failedBefore &&
               WriteNext(true) == Step::kTaken) {
        }
    }

    // A recording in fragments that ended cleanly gets its complete movie header; one cut short
    // by failed writes keeps its fragments only.
    bool IndexAtEnd() const {
        return headerWritten_ && !failed_ && !restream_ && destination_.kind == DestinationKind::kFile &&
               !ContainerHeaderOptions(context_->oformat).empty();
    }

    void Finish() {
        StartFinishing();
        bool indexAtEnd = context_ && IndexAtEnd();
        if (headerWritten_ && av_write_trailer(context_) < 0) indexAtEnd = false;
        if (context_) {
            if (websocket_) {
                websocket_->Close();
                context_->pb = nullptr;
            } else if (!(context_->oformat->flags & AVFMT_NOFILE)) {
                if (context_->pb && context_->pb->error < 0) indexAtEnd = false;
                if (avio_closep(&context_->pb) < 0) indexAtEnd = false;
            }
            avformat_free_context(context_);
            context_ = nullptr;
        }
        websocket_.reset();
        std::string why;
        if (indexAtEnd && !FinishFragmentedMp4(destination_.path, why))
            EngineWarnOutput(id_, "Movie header of '%s' not completed: %s", destination_.shownName.c_str(), why.c_str());
        if (unspecifiedError_) EngineTraceOutput(id_, kOutputError, "Unspecified muxer error");
        if (configuration_) configuration_->ServerRemoveOutput(id_);
        const int32_t shownId = restream_ ? 0 : id_;
        EngineTraceOutput(id_, 6, "End work mux:id=%d", shownId);
        std::printf("End work mux:id=%d\n", shownId);
        std::fflush(stdout);
        if (!restream_) {
            EngineReportState(id_, kOutputClosing);
            EngineReportState(id_, kOutputClosed);
        }
    }

    std::shared_ptr<server> configuration_;
    std::shared_ptr<srvmux> output_;
    const int32_t id_;
    const platform::sys::StopToken& token_;
    bool restream_ = false;
    MuxDestination destination_;
    std::shared_ptr<EncoderHolder> audioHolder_;
    std::shared_ptr<EncoderHolder> videoHolder_;
    AVFormatContext* context_ = nullptr;
    std::unique_ptr<WebSocketIo> websocket_;
    AVStream* audioOut_ = nullptr;
    AVStream* videoOut_ = nullptr;
    bool headerWritten_ = false;
    bool unspecifiedError_ = false;
    bool failed_ = false;  // the writes failed: the file ends where they did
    int64_t finishBy_ = 0;  // monotonic ms by which finishing ends; 0 until it starts
    bool started_ = false;  // the first key frame was found
    bool resumeAtKeyFrame_ = false;  // paused: video waits for a key frame

    int64_t lastAudio_ = 0, nextAudio_ = 0, lastVideo_ = 0, nextVideo_ = 0;
    bool audioTaken_ = false, videoTaken_ = false;
    int64_t lastAudioMedia_ = 0, lastVideoMedia_ = 0;
    int64_t idleSince_ = 0;
    int64_t idleLimitSeconds_ = kDefaultIdleLimitSeconds;
    int64_t skip_ = 0;
    bool flushRequested_ = false;
    uint32_t lastFlushTick_ = 0;
    int failures_ = 0;
    int64_t droppedLoggedAt_ = 0;
    uint64_t droppedLogged_ = 0;
};

}  // namespace

int MuxThread(std::shared_ptr<server> configuration, int32_t id, const platform::sys::StopToken& token) {
    MuxSession(std::move(configuration), id, token).Run();
    return 0;
}

void StartMuxThread(std::shared_ptr<server> configuration, int32_t id) {
    StartEngineThread("mux " + std::to_string(id),
                      [configuration = std::move(configuration), id](const platform::sys::StopToken& token) {
                          MuxThread(configuration, id, token);
                      });
}

}  // namespace bcast
