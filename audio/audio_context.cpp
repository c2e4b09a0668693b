#include "audio/audio_context.h"

#include <string>

#include "audio/audio_file.h"
#include "audio/audio_track.h"
#include "audio/mike_grabber.h"
#include "audio/system_grabber.h"
#include "platform/audio/audio_backend.h"
#include "platform/audio/null_sink.h"

namespace acapture {

namespace {
// Numbers every audio source the process creates; advanced only by createSource, which one
// thread at a time calls.
int32_t g_trackCounter = 0;
}  // namespace

CAudioContext::CAudioContext() {
    sources_ = std::make_unique<CAudioSources>(this);
    mixer_ = std::make_unique<CAMixer>();
    inputs_ = std::make_unique<IAudioInputs>();
    enumerateInputs();
    mixer_->setBlockCallback(&CAudioContext::OnBlock, this);
    mixer_->setLevelCallback(&CAudioContext::OnLevel, this);
}

CAudioContext::~CAudioContext() {
    sources_->stopAll();
    mixer_->stopMixing();
    mixer_.reset();
    sources_.reset();
    inputs_.reset();
}

uint8_t CAudioContext::OnBlock(const int16_t* samples, uint64_t count, void* context) {
    AudioBlock block{2, 2, static_cast<int32_t>(count), samples};
    static_cast<CAudioContext*>(context)->Notify(kAudioEventBlock, &block);
    return 1;
}

uint8_t CAudioContext::OnLevel(const AudioLevelInfo* info, void* context) {
    static_cast<CAudioContext*>(context)->Notify(kAudioEventLevel, const_cast<AudioLevelInfo*>(info));
    return 1;
}

void CAudioContext::enumerateInputs() {
    inputs_->clear();
    std::vector<platform::audio::CaptureDevice> devices = platform::audio::Backend()->ListCaptureDevices();
    // Ids are positions in the server's list; our own devices (the virtual microphone, the
    // monitors of the pages' sinks) are left out but keep their positions, so the ids of the
    // others stay the device numbers a microphone opens. Other monitors are inputs too: they
    // carry what a program or the speakers play.
    for (size_t i = 0; i < devices.size(); ++i) {
        if (devices[i].name.find("Kestrava") != std::string::npos) continue;
        if (devices[i].monitorOf.starts_with(platform::audio::kPageSinkPrefix)) continue;
        inputs_->add(new IAudioInput(devices[i].name, devices[i].displayName, std::to_string(i)));
    }
}

IAudioInputs* CAudioContext::getInputs(bool refresh) {
    if (refresh || inputs_->size() == 0) enumerateInputs();
    return inputs_.get();
}

ICaptureSource* CAudioContext::createSource(int32_t type) {
    std::unique_ptr<ICaptureSource> source;
    switch (type) {
    case kMicrophoneSource: source = std::make_unique<CMikeGrabber>(this); break;
    case kSystemAudioSource: source = std::make_unique<CSystemGrabber>(this); break;
    case kAudioFileSource: source = std::make_unique<CAudioFile>(this, mixer_.get()); break;
    case kAudioTrackSource: source = std::make_unique<CAudioTrack>(); break;
    default: return nullptr;
    }
    source->setTrackId(g_trackCounter++ | 0x4000);
    return sources_->add(std::move(source));
}

void CAudioContext::setActive(bool active) {
    if (!mixer_) return;
    active_ = active;
    if (active) {
        for (ICaptureSource* source : capture::CollectionRange(*sources_)) source->start();
        mixer_->startMixing();
    } else {
        for (ICaptureSource* source : capture::CollectionRange(*sources_)) source->stop();
        mixer_->stopMixing();
    }
}

}  // namespace acapture
