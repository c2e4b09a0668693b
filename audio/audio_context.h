#pragma once
// A scene's audio context: owns the scene's audio sources, its mixer and the list of audio
// input devices, creates sources by type code, and starts and stops everything with the scene.
#include "audio/capture_context.h"

namespace acapture {

class CAudioContext : public ICaptureContext {
public:
    CAudioContext();
    ~CAudioContext() override;

    // The current list, or a fresh one when refresh is asked or the list is empty.
    IAudioInputs* getInputs(bool refresh) override;
    // Creates, numbers (0x4000 | a process-wide counter) and adds a source; null for a type
    // code this build cannot create.
    ICaptureSource* createSource(int32_t type) override;
    void setActive(bool active) override;
    bool isActive() override { return active_; }

private:
    void enumerateInputs();
    static uint8_t OnBlock(const int16_t* samples, uint64_t count, void* context);
    static uint8_t OnLevel(const AudioLevelInfo* info, void* context);
};

}  // namespace acapture
