#include "video/sources/external_video_source.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <vector>

#include "video/compositor/layer.h"
#include "video/compositor/source_registry.h"
#include "video/compositor/video_context.h"

namespace vcapture {

// What plug-in threads find a source by. The directory's lock guards `context` and `id`; the
// target's own lock guards `source`, which the source clears before it goes.
struct ExternalFrameTarget {
    const CVideoContext* context = nullptr;
    std::string id;
    std::mutex lock;
    CExternalVideoSource* source = nullptr;
};

namespace {

// Every live plug-in source, in creation order. Lock order: ContextListLock, then the directory,
// then a target; a target's lock is never held while taking the directory's.
struct Directory {
    std::mutex lock;
    std::vector<std::shared_ptr<ExternalFrameTarget>> targets;
};

Directory& TheDirectory() {
    static Directory* directory = new Directory;  // plug-in threads may outlive static destruction
    return *directory;
}

}  // namespace

CExternalVideoSource::CExternalVideoSource(const CVideoContext* context, CMMFLayer* layer)
    : IExternalVideoSource(nullptr, kKindExternal), target_(std::make_shared<ExternalFrameTarget>()), layer_(layer) {
    target_->context = context;
    target_->id = getId();
    target_->source = this;
    Directory& directory = TheDirectory();
    std::lock_guard<std::mutex> guard(directory.lock);
    directory.targets.push_back(target_);
}

CExternalVideoSource::~CExternalVideoSource() {
    stop();
    {
        Directory& directory = TheDirectory();
        std::lock_guard<std::mutex> guard(directory.lock);
        std::erase(directory.targets, target_);
    }
    {
        std::lock_guard<std::mutex> guard(target_->lock);
        target_->source = nullptr;
    }
    if (layer_) layer_->removeFromCanvas();
    layer_ = nullptr;
}

void CExternalVideoSource::setId(const char* id) {
    IExternalVideoSource::setId(id);
    Directory& directory = TheDirectory();
    std::lock_guard<std::mutex> guard(directory.lock);
    target_->id = getId();
}

void CExternalVideoSource::start() {
    if (layer_) IExternalVideoSource::start();
}

void CExternalVideoSource::pushFrame(const uint8_t* pixels, uint32_t width, uint32_t height, int32_t kind) {
    if (!layer_) return;
    constexpr uint32_t kLargest = uint32_t(std::numeric_limits<int32_t>::max());
    if (width > kLargest || height > kLargest) return;
    if (kind == kExternalBgr24) {
        layer_->sendFrame(pixels, int32_t(width), int32_t(height), kPixelBgr24, nullptr);
        return;
    }
    if (kind != kExternalBgra32) return;
    const LayerCorners corners = layer_->getCornerRadii();
    if (std::all_of(corners.begin(), corners.end(), [](int32_t corner) { return corner == 0; })) {
        layer_->sendFrame(pixels, int32_t(width), int32_t(height), kPixelBgra32, nullptr);
        return;
    }
    FrameMask rounded;
    rounded.rounded = 1;
    layer_->sendFrame(pixels, int32_t(width), int32_t(height), kPixelBgra32, &rounded);
}

ICaptureSource* CreateExternalVideoSource(CVideoContext& context, CMMFLayer& layer) {
    return new CExternalVideoSource(&context, &layer);
}

bool PushToSceneShown(const std::string& id, const uint8_t* pixels, uint32_t width, uint32_t height, int32_t kind) {
    std::shared_ptr<ExternalFrameTarget> target;
    {
        // The context cannot be destroyed, nor its address reused, while the list lock is held.
        CAutoLock contexts(ContextListLock());
        const CVideoContext* shown = GetActiveContext();
        if (!shown) return false;
        Directory& directory = TheDirectory();
        std::lock_guard<std::mutex> guard(directory.lock);
        for (const std::shared_ptr<ExternalFrameTarget>& candidate : directory.targets) {
            if (candidate->context == shown && candidate->id == id) {
                target = candidate;
                break;
            }
        }
    }
    if (!target) return false;
    std::lock_guard<std::mutex> guard(target->lock);
    if (!target->source) return false;
    target->source->pushFrame(pixels, width, height, kind);
    return true;
}

}  // namespace vcapture
