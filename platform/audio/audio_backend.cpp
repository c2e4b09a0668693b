#include "platform/audio/audio_backend.h"

#include "platform/audio/pulse_backend.h"
#include "platform/sys/process_wide.h"

namespace platform::audio {

namespace {

std::shared_ptr<IAudioBackend> MakeSoundServerBackend() { return std::make_shared<PulseBackend>(); }

// Every sound source and player of the run shares one backend; tests install a fake in its place.
constinit sys::Replaceable<IAudioBackend> g_backend{&MakeSoundServerBackend};

}  // namespace

std::shared_ptr<IAudioBackend> Backend() { return g_backend.Get(); }

void SetBackend(std::shared_ptr<IAudioBackend> backend) { g_backend.Set(std::move(backend)); }

}  // namespace platform::audio
