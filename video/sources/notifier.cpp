#include "video/sources/notifier.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <new>

#include "base/stop_thread.h"
#include "video/compositor/layer.h"
#include "video/compositor/source_registry.h"
#include "video/compositor/video_context.h"
#include "video/sources/notification_frames.h"

namespace vcapture {

// The layer as one play thread reaches it; null once that thread overran its join and was let
// go, so a thread still running then never touches a layer that may be gone.
struct CNotifier::LayerLease {
    explicit LayerLease(CMMFLayer* layer) : layer(layer) {}
    CriticalSection lock;
    CMMFLayer* layer;
};

struct CNotifier::State {
    explicit State(platform::sys::IClock& clock) : clock(clock) {}

    CriticalSection lock;  // the notifier lock: layout, items, queue and the playing flag
    NotifierLayout layout;
    std::vector<NotificationTemplate> items;
    std::deque<std::vector<NotificationTemplate>> queue;  // oldest first; the front one plays
    bool playing = false;                                 // a play thread owns the queue
    std::atomic<bool> preview{false};
    std::atomic<bool> restart{false};
    platform::sys::IClock& clock;
};

namespace {

constexpr int kFirstDelayMs = 100;

using LayerLease = CNotifier::LayerLease;

template <class Use>
void WithLayer(LayerLease& lease, Use use) {
    CAutoLock lock(lease.lock);
    if (lease.layer) use(*lease.layer);
}

// Changes the queue or flags under the notifier lock unless this thread was let go: by then the
// queue and the flags belong to the next play thread. False when let go.
template <class Change>
bool WhileOurs(CNotifier::State& state, LayerLease& lease, Change change) {
    CAutoLock leaseLock(lease.lock);
    if (!lease.layer) return false;
    CAutoLock lock(state.lock);
    change();
    return true;
}

// The pass draws the overlay while the playing mark is set.
void ShowLayer(CMMFLayer& layer, bool shown) {
    layer.setVisible(shown);
    SetNotifierPlaying(shown);
}

// The picture's own size into the item; kept as given when the file cannot be read.
NotificationTemplate WithPictureSize(NotificationTemplate item) {
    if (item.kind != 1) return item;
    if (const auto size = ReadPictureSize(item.text)) {
        item.pictureWidth = size->width;
        item.pictureHeight = size->height;
    }
    return item;
}

using State = CNotifier::State;

// One notification, frame after frame, until done by its mode, a restart, the stop request or
// an emptied queue. `picture` and `size` carry the composed picture over to the next one.
void PlayNotification(State& state, LayerLease& lease, const std::vector<NotificationTemplate>& items,
                      const platform::sys::StopToken& stop, std::vector<uint8_t>& picture, LayerSize& size) {
    NotificationFrames frames(items);
    int delayMs = kFirstDelayMs;
    int32_t frameCount = 0;
    int32_t runs = 0;  // of the leading animation, outside a preview, in mode 0
    for (bool done = false; !done;) {
        NotifierLayout layout;
        {
            CAutoLock lock(state.lock);
            if (state.queue.empty()) return;
            layout = state.layout;
        }
        if (stop.StopRequested()) return;
        // A new area size costs one frame: the layer makes its pictures again at the new size.
        if (LayerSize{layout.width, layout.height} != size) {
            size = {layout.width, layout.height};
            WithLayer(lease, [&](CMMFLayer& layer) {
                layer.setSize(size);
                layer.setNativeSize(size);
                CMMFLayer::deInit(&layer);
            });
            std::vector<uint8_t>().swap(picture);
            continue;
        }
        // An area no picture can have is timed like any other, drawing nothing.
        bool drawable = size.width > 0 && size.height > 0 && platform::gfx::Surface::WithinLimits(size.width, size.height);
        if (drawable && picture.empty()) {
            try {
                picture.resize(size_t(size.width) * size_t(size.height) * 4);
            } catch (const std::bad_alloc&) {
                drawable = false;
            }
        }
        const platform::gfx::ImageView view =
            drawable ? platform::gfx::ImageView{picture.data(), size.width, size.height, ptrdiff_t(size.width) * 4}
                     : platform::gfx::ImageView{};
        const NotificationFrames::Step step = frames.Draw(view);
        if (step.delayMs) delayMs = *step.delayMs;
        if (step.leadingRestarted && layout.mode == 0 && !state.preview) ++runs;
        if (drawable) {
            WithLayer(lease, [&](CMMFLayer& layer) {
                layer.setPosition({layout.x, layout.y});
                layer.sendFrame(picture.data(), size.width, size.height, kPixelBgra32, nullptr);
            });
        }
        if (state.clock.WaitUntil(stop.StopEvent(), state.clock.Ns() + int64_t(delayMs) * 1000000)) return;

        if (layout.mode == 1 || !frames.HasAnimation())
            done = ++frameCount >= layout.duration / delayMs;
        else if (layout.mode == 0)
            done = runs >= layout.duration;
        else if (layout.mode < 0)
            done = !state.preview;
        if (!state.preview && state.restart) {
            state.restart = false;
            done = true;
        }
    }
}

void Play(State& state, LayerLease& lease, const platform::sys::StopToken& stop) {
    WithLayer(lease, [](CMMFLayer& layer) { ShowLayer(layer, true); });
    std::vector<uint8_t> picture;
    LayerSize size;
    for (bool ending = false; !ending;) {
        std::vector<NotificationTemplate> items;
        // Ending and the queue are decided together, so a push either lands before the end (and
        // plays here) or sees no player and starts the next one.
        const bool ours = WhileOurs(state, lease, [&] {
            ending = stop.StopRequested() || state.queue.empty();
            if (ending) {
                state.queue.clear();
                state.playing = false;
                // A restart asks to end a running notification; none runs after this.
                state.restart = false;
            } else {
                items = state.queue.front();
            }
        });
        if (!ours || ending) break;
        PlayNotification(state, lease, items, stop, picture, size);
        WhileOurs(state, lease, [&] {
            if (!state.queue.empty()) state.queue.pop_front();
        });
    }
    WithLayer(lease, [](CMMFLayer& layer) { ShowLayer(layer, false); });
}

}  // namespace

CNotifier::CNotifier(CMMFLayer& layer, platform::sys::IClock& clock)
    : ICaptureSource(nullptr, kKindNotifier), layer_(layer), state_(std::make_shared<State>(clock)) {
    SetNotifier(this);
}

CNotifier::~CNotifier() {
    if (getNotifier() == this) SetNotifier(nullptr);
    endPlayThread(kDestroyJoinMs);
}

void CNotifier::startPlayThread() {
    CAutoLock lock(threadLock_);
    // The thread before has cleared the playing flag: it only hides the layer now.
    if (!thread_.Join(kUpdateJoinMs)) letGo();
    lease_ = std::make_shared<LayerLease>(&layer_);
    const std::shared_ptr<State> state = state_;
    const std::shared_ptr<LayerLease> lease = lease_;
    if (!thread_.Start("Tip notifier", [state, lease](const platform::sys::StopToken& stop) { Play(*state, *lease, stop); })) {
        CAutoLock stateLock(state_->lock);
        state_->playing = false;
    }
}

void CNotifier::endPlayThread(uint32_t timeoutMs) {
    CAutoLock lock(threadLock_);
    if (StopThread(thread_, timeoutMs)) return;
    letGo();
    {
        CAutoLock stateLock(state_->lock);
        state_->queue.clear();
        state_->playing = false;
    }
    ShowLayer(layer_, false);
}

void CNotifier::letGo() {
    if (!lease_) return;
    CAutoLock lock(lease_->lock);
    lease_->layer = nullptr;
}

void CNotifier::push() {
    {
        CAutoLock lock(state_->lock);
        state_->queue.push_back(state_->items);
        if (state_->playing) return;
        state_->playing = true;
    }
    startPlayThread();
}

void CNotifier::show(bool preview) {
    state_->preview = preview;
    {
        CAutoLock lock(state_->lock);
        if (state_->playing) {
            state_->restart = true;
            return;
        }
        // Ending a preview that is no longer playing must not put a notification on the scene.
        if (!preview) {
            state_->restart = false;
            return;
        }
        state_->restart = true;
        state_->queue.push_back(state_->items);
        state_->playing = true;
    }
    startPlayThread();
}

void CNotifier::setLayout(const NotifierLayout& layout) {
    CAutoLock lock(state_->lock);
    state_->layout = layout;
}

void CNotifier::getLayout(NotifierLayout& layout) {
    CAutoLock lock(state_->lock);
    layout = state_->layout;
}

void CNotifier::addItem(const NotificationTemplate& item) {
    NotificationTemplate stored = WithPictureSize(item);
    CAutoLock lock(state_->lock);
    state_->items.push_back(std::move(stored));
}

void CNotifier::getItems(std::vector<NotificationTemplate>& items) {
    CAutoLock lock(state_->lock);
    items = state_->items;
}

bool CNotifier::removeItem(const NotificationTemplate& item) {
    CAutoLock lock(state_->lock);
    auto& items = state_->items;
    const auto it = std::find_if(items.begin(), items.end(), [&](const auto& i) { return i.name == item.name; });
    if (it == items.end()) return false;
    items.erase(it);
    return true;
}

bool CNotifier::updateItem(const NotificationTemplate& item) {
    bool previewing = false;
    {
        CAutoLock lock(state_->lock);
        const auto& items = state_->items;
        if (std::none_of(items.begin(), items.end(), [&](const auto& i) { return i.name == item.name; })) return false;
        previewing = state_->preview && state_->playing;
    }
    if (state_->preview) endPlayThread(kUpdateJoinMs);
    NotificationTemplate stored = WithPictureSize(item);
    {
        CAutoLock lock(state_->lock);
        auto& items = state_->items;
        const auto it = std::find_if(items.begin(), items.end(), [&](const auto& i) { return i.name == item.name; });
        if (it != items.end()) *it = std::move(stored);
    }
    if (previewing) show(true);
    return true;
}

ICaptureSource* CreateNotifier(CVideoContext&, CMMFLayer& layer) { return new CNotifier(layer); }

}  // namespace vcapture
