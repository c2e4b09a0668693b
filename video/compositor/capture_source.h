#pragma once
// The base of every producer of pictures a scene can hold. It lives here, below the sources,
// because the video context creates, numbers, activates and stops sources and a layer keeps its
// source list in step with the canvas; each source kind derives from it.
#include <atomic>
#include <cstdint>
#include <string>

#include "base/collection.h"
#include "base/params.h"

namespace vcapture {

class CMMFLayer;

// Bits of the state word. Bits 1 and 3 are set by no source: a webcam clears both when it starts,
// and a running webcam counts as active only while bit 1 is clear.
enum SourceState : uint32_t {
    kStateRunning = 0x01,
    kStateBit1 = 0x02,
    kStatePaused = 0x04,
    kStateBit3 = 0x08,
    kStateActive = 0x10,
    kStateVisible = 0x20,
};

// Format of the sound a source's audio sink expects.
struct SinkFormat {
    uint32_t sampleRate = 0;
    uint8_t channels = 0;
    uint8_t bitsPerSample = 0;
    uint16_t samplesPerBlock = 0;
};

// One block of sound a source hands to its sink: interleaved samples of the sink format.
struct SinkBlock {
    const uint8_t* samples = nullptr;
    uint32_t bytes = 0;
    int64_t positionMs = 0;
    double durationMs = 0.0;
    int32_t track = -1;
    uint32_t flags = 0;  // 0: samples
};

class ICaptureSource : public capture::ICollectable<ICaptureSource> {
public:
    // Receives each sound packet of a source that carries sound (the packet record is the
    // source kind's).
    using SinkCallback = void (*)(const void* packet, void* user);

    struct Size {
        int32_t width = 0;
        int32_t height = 0;
    };

    // A null name leaves the name empty. The id is a new UUID text (empty when none can be made).
    ICaptureSource(const char* name, int32_t kind);
    ~ICaptureSource() override = default;

    // The same object, or the same kind and names equal character for character.
    bool isEqual(const ICaptureSource& other) const override;
    // Copies every field of the other source.
    void assign(const ICaptureSource& other) override;

    virtual int32_t getType() const { return plain_.kind; }
    virtual const Size* getSize() const { return &size_; }
    virtual capture::IParams* getParams() { return &params_; }
    virtual capture::IParams& copyParamsTo(capture::IParams& params) const;
    virtual void setParams(const capture::IParams& params);
    virtual void setParam(const capture::IParam& param);
    virtual const char* getName() const { return plain_.name.c_str(); }
    virtual void setName(const char* name) { plain_.name = name ? name : ""; }
    virtual void setId(const char* id) { plain_.id = id ? id : ""; }
    virtual const char* getId() const { return plain_.id.c_str(); }
    virtual void setPath(const char* path) { plain_.path = path ? path : ""; }
    virtual const char* getPath() const { return plain_.path.c_str(); }
    virtual uint32_t getFlags() const { return state_.load(); }
    virtual void setFlags(uint32_t flags) { state_.store(flags); }
    virtual void setSink(SinkCallback callback, const SinkFormat* format, int32_t track, void* user);
    SinkCallback getSinkCallback() const { return plain_.sinkCallback; }
    void* getSinkUser() const { return plain_.sinkUser; }
    const SinkFormat& getSinkFormat() const { return plain_.sinkFormat; }
    int32_t getSinkTrack() const { return plain_.sinkTrack; }
    virtual bool isSeekable() const { return false; }
    virtual void start() { setBit(kStateRunning, true); }
    virtual void stop() { setBit(kStateRunning, false); }
    virtual void setPaused(bool paused) { setBit(kStatePaused, paused); }
    virtual void setActive(bool active) { setBit(kStateActive, active); }
    virtual void setVisible(bool visible) { setBit(kStateVisible, visible); }
    virtual bool isRunning() const { return state_.load() & kStateRunning; }
    virtual bool isPaused() const { return state_.load() & kStatePaused; }
    virtual bool isActive() const { return state_.load() & kStateActive; }
    virtual bool isVisible() const { return state_.load() & kStateVisible; }
    // The source's own layer. The compositor, the layer, the project writer and the previews ask
    // through the first; the application's layer commands through the second.
    virtual CMMFLayer* getLayer() = 0;
    virtual CMMFLayer* getLayerForCommands() { return getLayer(); }

    // The delivery rule: a source that runs a capture or render loop of its own hands a picture
    // to its layer only while its scene is active, its layer visible and it is not paused. Read
    // each time a picture is ready; each kind says whether it applies the rule.
    bool mayDeliver() const {
        const uint32_t state = state_.load();
        return (state & kStateActive) && (state & kStateVisible) && !(state & kStatePaused);
    }

    // The frame rate a running source asks of the canvas (webcams and media files answer
    // theirs); 0 for sources that follow the canvas.
    virtual double getFrameRate() const { return 0.0; }

    // Running number of the source in the process; -1 until the factory numbers it.
    int32_t getIndex() const { return plain_.index; }
    void setIndex(int32_t index) { plain_.index = index; }

protected:
    void setBit(uint32_t bit, bool on) {
        if (on)
            state_.fetch_or(bit);
        else
            state_.fetch_and(~bit);
    }
    Size size_;

private:
    // The fields a copy takes as they are; the parameter set and the state word have copies of
    // their own.
    struct Plain {
        int32_t index = -1;
        std::string id;
        std::string name;
        std::string path;
        int32_t kind = 0;
        SinkCallback sinkCallback = nullptr;
        void* sinkUser = nullptr;
        SinkFormat sinkFormat;
        int32_t sinkTrack = -1;
    };
    Plain plain_;
    capture::IParams params_;
    std::atomic<uint32_t> state_{kStateActive | kStateVisible};
};

}  // namespace vcapture
