#pragma once
// One scene of the project: its video context, its audio context with the mixer, and the speaker
// output its mixed sound plays on while the monitor flag is set.
#include <atomic>
#include <cstdint>
#include <string>

#include "audio/audio_output.h"

namespace acapture {
class CAudioContext;
}

namespace kestrava {

class ISceneVideo;

class CScene {
public:
    // Both contexts are created inactive; nothing starts until the scene is activated.
    CScene();
    ~CScene();
    CScene(const CScene&) = delete;
    CScene& operator=(const CScene&) = delete;

    // First informer callback of the audio context, on its mixer thread: event 0 carries a
    // mixed AudioBlock; every other event is passed over. Takes no lock and never waits.
    static int64_t AudioCallback(uint32_t kind, void* payload, void* context);

    ISceneVideo* videoContext = nullptr;           // owned; handed to its canvas thread at the end
    acapture::CAudioContext* audioContext = nullptr;  // owned; released at the end
    std::string name = "Scene";
    std::string id;  // UUID text; the project reader replaces it with the stored one
    std::atomic<bool> monitor{false};  // also play the mixed sound on the speakers
    CAudioOutput speakerOutput{nullptr};
};

}  // namespace kestrava
