#pragma once
// The plug-in source (kind 9): a source without a thread of its own, whose pictures an image-source
// plug-in pushes from its own threads through the application's frame callback. A pushed picture
// reaches the layer whenever the source has one, whatever its state bits say; BGRA pictures have
// the layer's rounded corners cut out when any corner is rounded.
//
// The UI thread creates, names and starts it; plug-in threads reach it only through
// PushToSceneShown, which finds it by id and keeps it alive while the picture is copied.
#include <cstdint>
#include <memory>
#include <string>

#include "video/compositor/capture_source.h"

namespace vcapture {

class CMMFLayer;
class CVideoContext;

// Picture kinds of pushFrame: top-down rows, tightly packed.
enum ExternalFrameKind : int32_t {
    kExternalBgr24 = 1,
    kExternalBgra32 = 2,
};

class IExternalVideoSource : public ICaptureSource {
public:
    using ICaptureSource::ICaptureSource;
    // Another kind, or a source without a layer, does nothing.
    virtual void pushFrame(const uint8_t* pixels, uint32_t width, uint32_t height, int32_t kind) = 0;
    // The native size, as the plug-in announced it.
    virtual void setSize(const Size& size) = 0;
};

struct ExternalFrameTarget;

class CExternalVideoSource final : public IExternalVideoSource {
public:
    // The context is where PushToSceneShown looks for it; the layer may be null (such a source
    // never runs).
    CExternalVideoSource(const CVideoContext* context, CMMFLayer* layer);
    // Waits for a picture being pushed, then takes the layer off its canvas.
    ~CExternalVideoSource() override;

    void pushFrame(const uint8_t* pixels, uint32_t width, uint32_t height, int32_t kind) override;
    void setSize(const Size& size) override { size_ = size; }
    // Runs only with a layer.
    void start() override;
    void setId(const char* id) override;
    CMMFLayer* getLayer() override { return layer_; }

private:
    std::shared_ptr<ExternalFrameTarget> target_;
    CMMFLayer* layer_;
};

// The factory's creator of kind 9.
ICaptureSource* CreateExternalVideoSource(CVideoContext& context, CMMFLayer& layer);

// Any thread: hands the picture to the first plug-in source with this id in the scene shown (the
// first active video context), holding that source so it cannot be destroyed meanwhile. False
// when that scene has no such source.
bool PushToSceneShown(const std::string& id, const uint8_t* pixels, uint32_t width, uint32_t height, int32_t kind);

}  // namespace vcapture
