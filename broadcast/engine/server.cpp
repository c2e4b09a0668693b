/*
 * Fans one pair of encoders out to several outputs: input blocks wait in two queues for the
 * encoder threads, and the resulting packets are passed to the outputs, whose mux threads consume
 * them. One mutex guards the output map, the counts and the moves in and out of the input queues;
 * the stop and key frame flags are atomic. An output takes its own lock while this one is held, so
 * code must not take the two in reverse. The object has to be owned by a shared_ptr before threads
 * are started, since they receive shared_from_this().
 */
#include "broadcast/engine/server.h"

#include <exception>

#include "broadcast/engine/encoder_threads.h"
#include "broadcast/engine/engine.h"
#include "broadcast/engine/engine_logger.h"
#include "broadcast/engine/engine_state.h"
#include "broadcast/engine/engine_threads.h"
#include "broadcast/stream_records.h"

namespace bcast {

server::server(const StreamFormat& format, const StreamSettings& settings)
    : format_(format), settings_(settings) {}

// Registers the output under the lock, starts its mux thread with the lock released, then updates
// the count. The mutex is not recursive, so a starter that calls back into a locking method would
// deadlock if it were still held. Until the count is updated, QueueInput() refuses blocks for a
// first output.
std::shared_ptr<srvmux> server::ServerAddOutput(const std::string& url,
                                                const std::string& formatName) {
    const int urlClass = ClassifyOutputUrl(url.c_str());
    const RestreamHooks restream = IsRestream() ? CurrentRestreamHooks() : RestreamHooks{};
    std::shared_ptr<srvmux> output;
    if (IsRestream()) {
        // Whatever URL was asked for, the backend's ingest takes the stream.
        auto ingest = restream.ingestUrl ? restream.ingestUrl() : std::nullopt;
        if (!ingest) return nullptr;
        output = std::make_shared<srvmux>(*ingest, formatName);
    } else {
        output = std::make_shared<srvmux>(url, formatName);
    }

    int32_t id;
    bool wantMux;
    {
        std::lock_guard<std::mutex> guard(lock_);
        id = TakeNextOutputId();
        lastOutputId_ = id;
        // Only an output that joins existing ones is announced as a destination; with an empty map
        // this step is skipped.
        if (IsRestream() && !outputs_.empty()) {
            EngineReportState(id, kOutputOpening);
            if (!restream.addDestination || !restream.addDestination(url, id)) {
                EngineReportState(id, kOutputError);
                EngineReportState(id, kOutputClosing);
                EngineReportState(id, kOutputClosed);
            }
        }
        outputs_.emplace(id, output);
        // Set before the lock is released, so a lookup cannot return an output whose id is still
        // -1.
        output->SetId(id);
        output->SetWritingEnabled(true);
        // Destinations of the backend session have no muxer of their own.
        wantMux = !(IsRestream() && urlClass == 1);
    }
    if (wantMux) {
        try {
            if (MuxThreadStarter start = CurrentMuxThreadStarter()) start(shared_from_this(), id);
        } catch (const std::exception& error) {
            EngineError("Error adding new muxer: %s", error.what());
            std::lock_guard<std::mutex> guard(lock_);
            outputs_.erase(id);
            return nullptr;
        }
    }
    std::lock_guard<std::mutex> guard(lock_);
    // Read from the map rather than incremented, because other calls may have added or removed
    // outputs while the lock was released.
    outputCount_ = outputs_.size();
    return output;
}

void server::ServerStartEncoders() {
    std::lock_guard<std::mutex> guard(lock_);
    if (encodersStarted_) return;
    try {
        // Both thread functions hold this reference, which keeps the configuration alive while
        // they run.
        auto self = shared_from_this();
        StartEngineThread("audio encoder", [self](const platform::sys::StopToken& token) {
            AudioEncoderThread(self, token);
        });
        StartEngineThread("video encoder", [self](const platform::sys::StopToken& token) {
            VideoEncoderThread(self, token);
        });
        encodersStarted_ = true;
    } catch (const std::exception& error) {
        EngineError("Error starting encoders: %s", error.what());
        throw;
    }
}

void server::PublishHolder(char kind, const std::shared_ptr<EncoderHolder>& holder) {
    // The holder is stored before the wake-up, so a muxer that wakes finds it instead of waiting
    // again.
    Input(kind).SetHolder(holder);
    std::lock_guard<std::mutex> guard(lock_);
    for (auto& [id, output] : outputs_) output->Wake();
}

void server::Stop() {
    // The flag goes first: a thread woken by an event must already see it, or it would go back to
    // waiting.
    stop_ = true;
    audioQueued_.Set();
    videoQueued_.Set();
    std::lock_guard<std::mutex> guard(lock_);
    for (auto& [id, output] : outputs_) output->Wake();
}

bool server::ServerRemoveOutput(int32_t id) {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = outputs_.find(id);
    if (found == outputs_.end()) return false;
    // Stopped before the erase, which invalidates the iterator and may drop the last reference.
    found->second->Stop();
    outputs_.erase(found);
    outputCount_ = outputs_.size();
    if (IsRestream()) {
        const RestreamHooks restream = CurrentRestreamHooks();
        EngineReportState(id, kOutputClosing);
        if (!restream.removeDestination || !restream.removeDestination(id)) {
            EngineReportState(id, kOutputError);
            EngineReportState(id, kOutputClosed);
        }
    }
    return true;
}

std::shared_ptr<srvmux> server::ServerFindOutput(int32_t id) {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = outputs_.find(id);
    return found == outputs_.end() ? nullptr : found->second;
}

bool server::ServerSetOutputWriting(int32_t id, bool on) {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = outputs_.find(id);
    if (found == outputs_.end()) return false;
    // The pictures dropped during a pause are gone: the resumed output starts at a key frame,
    // asked for at once rather than at the encoder's next scheduled one.
    if (found->second->SetWritingEnabled(on)) RequestKeyFrame();
    return true;
}

// Clones share the encoded data by reference counting where the packet has it, and the last
// counted output receives the original. With three outputs `remaining` runs 2, 1, 0: two clones,
// then the move. The moved-from pointer is null, so the check at the top ends the loop if the map
// holds an output not yet counted.
void server::ServerDistributePacket(char kind, int64_t mediaStamp, PacketPtr packet) {
    std::lock_guard<std::mutex> guard(lock_);
    size_t remaining = outputCount_;
    for (auto& [id, output] : outputs_) {
        if (!packet || !packet->data || packet->size < 1) break;
        --remaining;
        PacketPtr own = remaining != 0 ? PacketPtr(av_packet_clone(packet.get())) : std::move(packet);
        // A failed clone costs only this output the packet; the others still get theirs.
        if (!own) continue;
        output->Enqueue(kind, std::make_unique<packet_t>(std::move(own), mediaStamp));
    }
    // A packet that no output took is freed here.
}

bool server::QueueInput(char kind, const std::shared_ptr<endata_t>& block) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (outputCount_ == 0) return false;
        // With 8 pictures waiting, one is removed and the count falls to 7 before the push brings
        // it back to 8. Audio has no such limit here.
        if (kind != 'a' && pendingVideo_ >= kMaxQueuedPictures && Input(kind).PopFront()) {
            --pendingVideo_;
            for (auto& [id, output] : outputs_) ++output->Counters()[kCounterDroppedPictures];
        }
        Input(kind).Push(block);
        ++(kind == 'a' ? pendingAudio_ : pendingVideo_);
    }
    // Signalled after the lock is released, so the woken encoder thread does not block on it in
    // TakeInput().
    InputEvent(kind).Set();
    return true;
}

std::shared_ptr<endata_t> server::TakeInput(char kind) {
    std::lock_guard<std::mutex> guard(lock_);
    size_t& pending = kind == 'a' ? pendingAudio_ : pendingVideo_;
    // The pending count decides whether there is input, so it has to change together with the
    // queue under the same lock.
    if (pending == 0) return nullptr;
    --pending;
    return Input(kind).PopFront();
}

size_t server::OutputCount() {
    std::lock_guard<std::mutex> guard(lock_);
    return outputCount_;
}

int32_t server::LastOutputId() {
    std::lock_guard<std::mutex> guard(lock_);
    return lastOutputId_;
}

bool server::EncodersStarted() {
    std::lock_guard<std::mutex> guard(lock_);
    return encodersStarted_;
}

}  // namespace bcast
