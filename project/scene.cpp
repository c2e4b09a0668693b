/*
 * Creates a scene's video and audio contexts, passes its mixed sound on and takes both contexts
 * down again. Each mixed block reaches AudioCallback with the scene as its context and goes from
 * there to the speakers, the driver output and the broadcaster. The callback holds a plain pointer
 * to the scene, so the destructor has to stop the audio and unhook the callback before the members
 * go.
 */
#include "project/scene.h"

#include "audio/audio_block.h"
#include "audio/audio_context.h"
#include "base/kv_except.h"
#include "base/logfile.h"
#include "platform/sys/uuid.h"
#include "project/audio_routes.h"
#include "project/scene_video.h"

namespace kestrava {

CScene::CScene() {
    g_logfile.PrintW("Initializing scene object");
    videoContext = CreateSceneVideo();
    audioContext = new acapture::CAudioContext();
    if (videoContext && videoContext->hasCanvas()) {
        g_logfile.PrintW("Setting default canvas size to 1280x720");
        videoContext->setCanvasSize(1280, 720);
    } else {
        g_logfile.PrintW("No canvas exists yet");
    }
    g_logfile.PrintW("Setting audio callback");
    audioContext->SetCallback(&CScene::AudioCallback, this);
    const std::string uuid = platform::sys::NewUuidText();
    // Without a new UUID the id stays empty.
    if (!uuid.empty()) id = uuid;
}

CScene::~CScene() {
    try {
        if (videoContext) {
            videoContext->setActive(false, false);
            // The audio stops before the sources are cleared. The second stop below serves a scene
            // that has no video context.
            if (audioContext) audioContext->setActive(false);
            videoContext->clearSources();
            videoContext->clearRenderers();
            videoContext->deleteContext();
            videoContext = nullptr;
        }
        if (audioContext) {
            // The mixer has stopped: no block reaches this scene any more.
            audioContext->setActive(false);
            audioContext->SetCallback(nullptr, nullptr);
            audioContext->release();
            audioContext = nullptr;
        }
        speakerOutput.Close();
    } catch (const CKVExcept& e) {
        g_logfile.PrintA("%s: %s", "kestrava::CScene::~CScene", e.Message());
    }
}

int64_t CScene::AudioCallback(uint32_t kind, void* payload, void* context) {
    auto* scene = static_cast<CScene*>(context);
    const auto* block = static_cast<const AudioBlock*>(payload);
    if (kind != 0 || !scene || !block) return 0;
    const int32_t bytes = block->sampleCount * 2;
    // Relaxed order is enough because the flag guards no other data.
    if (scene->monitor.load(std::memory_order_relaxed)) scene->speakerOutput.Write(block->samples, bytes);
    // The driver output and the broadcaster get 16-bit stereo only; other blocks end here.
    if (block->channels != 2 || block->bytesPerSample != 2) return 0;
    AudioRoutes& routes = GetAudioRoutes();
    if (!routes.IsRunning()) return 0;
    // The shared pointer keeps the output alive during the write, even if the routes drop it
    // meanwhile.
    if (std::shared_ptr<CAudioOutput> driver = routes.DriverOutput()) driver->Write(block->samples, bytes);
    std::shared_ptr<IAudioBroadcast> broadcaster = routes.Broadcaster();
    if (broadcaster && (broadcaster->IsAnyStreamActive() || broadcaster->IsRecording()))
        broadcaster->PushAudio(block->samples, static_cast<uint32_t>(bytes), routes.TimeMs());
    return 0;
}

}  // namespace kestrava
