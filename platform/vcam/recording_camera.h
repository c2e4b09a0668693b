#pragma once
// A virtual camera for tests: the test scripts which formats are open and whether the camera
// exists; the camera records every frame it is given (property, byte count and, unless told
// otherwise, the bytes). With bytes off and room reserved, recording allocates nothing.
#include <atomic>
#include <mutex>
#include <vector>

#include "platform/vcam/virtual_camera.h"

namespace platform::vcam {

class RecordingCamera final : public IVirtualCamera {
public:
    struct Frame {
        uint32_t property;
        size_t count;
        std::vector<uint8_t> bytes;  // empty while bytes are not kept
    };

    void SetOpenedFormats(uint32_t mask) { mask_ = mask; }
    // While set, the mask query fails and leaves the caller's mask as it was.
    void FailMaskQuery(bool fail) { failMask_ = fail; }
    void KeepBytes(bool keep) { keepBytes_ = keep; }
    void Reserve(size_t frames);
    std::vector<Frame> Frames() const;
    size_t FrameCount() const;
    void Clear();

    bool GetOpenedFormats(uint32_t& mask) override;
    bool SetFrame(uint32_t property, const uint8_t* bytes, size_t count) override;
    bool SetControlValue(uint32_t value) override;
    bool GetControlValue(uint32_t& value) override;

private:
    std::atomic<uint32_t> mask_{0};
    std::atomic<bool> failMask_{false};
    std::atomic<bool> keepBytes_{true};
    std::atomic<uint32_t> control_{0};
    mutable std::mutex lock_;  // guards frames_
    std::vector<Frame> frames_;
};

class RecordingCameraDriver final : public IVirtualCameraDriver {
public:
    // Finds its camera by kDriverName while present.
    void SetPresent(bool present) { present_ = present; }
    int FindCalls() const { return findCalls_; }
    RecordingCamera& Camera() { return *camera_; }

    std::shared_ptr<IVirtualCamera> FindByName(const std::string& name) override;

private:
    std::atomic<bool> present_{true};
    std::atomic<int> findCalls_{0};
    std::shared_ptr<RecordingCamera> camera_ = std::make_shared<RecordingCamera>();
};

}  // namespace platform::vcam
