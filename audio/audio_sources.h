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
    explicit CAudioSources(ICaptureContext* context) : m_context(context) {}
    void stopAll() override;
    ICaptureContext* getContext() const { return m_context; }

private:
    ICaptureContext* m_context;
};

}  // namespace acapture
