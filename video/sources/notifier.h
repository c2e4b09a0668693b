#pragma once
// The tip-notification overlay (source kind 10): the one notifier of the process, made with the
// first video context on a layer of its own that the canvas thread draws over every active
// scene while a notification plays. It keeps the layout (the area on the canvas, the mode and
// duration of a notification), the current items and a queue of notifications waiting to play,
// all under one lock. push and show queue a copy of the current items; one play thread composes
// the queued notifications in turn (NotificationFrames), hands each picture to the layer and
// waits the frame's time on the notifier's clock, then ends when the queue is empty.
//
// When a notification is done, by the layout's mode (frames counted by the play thread):
//   mode 1, or no readable animation: after duration / frame delay frames (duration in ms);
//   mode 0: after `duration` runs of the animation with the most frames (runs during a preview
//           do not count);
//   mode 2 and above: never by itself; a negative mode: after one frame outside a preview.
// Outside a preview, a restart request (show) ends the running notification after its frame.
//
// Every operation may be called from any thread. The play thread is a platform::sys::Thread; a
// play thread that overruns its bounded join is let go and no longer reaches the layer.
#include <memory>
#include <vector>

#include "base/auto_lock.h"
#include "base/notifier.h"
#include "platform/sys/clock.h"
#include "platform/sys/thread.h"
#include "video/compositor/capture_source.h"

namespace vcapture {

class CMMFLayer;
class CVideoContext;

class CNotifier final : public ICaptureSource, public INotifier {
public:
    static constexpr uint32_t kUpdateJoinMs = 1000;
    static constexpr uint32_t kDestroyJoinMs = 2000;

    // Registers itself as the process's notifier (SetNotifier) until destroyed. The clock paces
    // the frames.
    explicit CNotifier(CMMFLayer& layer, platform::sys::IClock& clock = platform::sys::SystemClock::Instance());
    // Unregisters, stops the play thread (bounded join) and hides the layer.
    ~CNotifier() override;
    CNotifier(const CNotifier&) = delete;
    CNotifier& operator=(const CNotifier&) = delete;

    // The overlay is driven by push and show alone: start, stop and pause do nothing.
    void start() override {}
    void stop() override {}
    void setPaused(bool) override {}
    bool isRunning() const override { return false; }
    bool isPaused() const override { return false; }
    CMMFLayer* getLayer() override { return &layer_; }

    void push() override;
    // A preview plays the current items until show(false) (or until done by its mode). show(false)
    // ends a running notification after its frame; with nothing playing it only clears the flags.
    void show(bool preview) override;
    void setLayout(const NotifierLayout& layout) override;
    void getLayout(NotifierLayout& layout) override;
    // A picture item's own size is read from its file (kept as given when unreadable).
    void addItem(const NotificationTemplate& item) override;
    void getItems(std::vector<NotificationTemplate>& items) override;
    bool removeItem(const NotificationTemplate& item) override;
    // During a preview, the play thread is ended first (bounded join) and the preview started again
    // with the new item.
    bool updateItem(const NotificationTemplate& item) override;

    struct State;
    struct LayerLease;

private:
    // Starts a play thread for the queue; the caller has set the playing flag.
    void startPlayThread();
    // Asks the play thread to end and waits up to timeoutMs; one that overruns is let go, and the
    // queue, the flags and the layer are reset here.
    void endPlayThread(uint32_t timeoutMs);
    // threadLock_ held: the thread that overran no longer reaches the layer.
    void letGo();

    CMMFLayer& layer_;
    std::shared_ptr<State> state_;
    CriticalSection threadLock_;  // starting and ending the play thread, from any caller
    platform::sys::Thread thread_;
    std::shared_ptr<LayerLease> lease_;  // the layer as the current play thread reaches it
};

// The source factory's creator of kind 10.
ICaptureSource* CreateNotifier(CVideoContext& context, CMMFLayer& layer);

}  // namespace vcapture
