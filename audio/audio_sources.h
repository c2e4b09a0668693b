#pragma once
// The audio context's owning list of sources.
#include "audio/capture_source.h"
#include "base/collection.h"

namespace acapture {

class ICaptureContext;

class ICaptureSources : public capture::ICollection<ICaptureSource> {
public:
    // Calls stop on every source.
    virtual void stopAll() = 0;
};

class CAudioSources : public ICaptureSources {
public:
    explicit CAudioSources(ICaptureContext* context) : context_(context) {}
    void stopAll() override;
    ICaptureContext* getContext() const { return context_; }

private:
    ICaptureContext* context_;
};

}  // namespace acapture
