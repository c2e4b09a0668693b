// The scenes' audio as the user interface reaches it: adding inputs to a scene's audio context,
// listing its sources and the input devices, and the volume and mute state of the mixers' tracks.
// Everything here runs on the UI thread; the mixers take their own locks.

#include <map>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/commands/audio_inputs.h"
#include "audio/audio_context.h"
#include "audio/audio_file_interface.h"
#include "audio/audio_track.h"
#include "audio/microphone.h"
#include "base/kv_except.h"
#include "base/logfile.h"
#include "platform/ui/message_box.h"

namespace kestrava {

namespace {

// The volume kept for the mixer's track at its mute, else `otherwise`.
float KeptVolume(const std::map<const acapture::CAMixer*, std::map<int32_t, float>>& kept,
                 const acapture::CAMixer* mixer, int32_t track, float otherwise) {
    // Looked up with find, as the map is const and a query must not add entries.
    const auto tracks = kept.find(mixer);
    if (tracks == kept.end()) return otherwise;
    const auto entry = tracks->second.find(track);
    return entry == tracks->second.end() ? otherwise : entry->second;
}

}  // namespace

// Returns null when no source could be created. If a later step throws, the source already created
// is still returned, after the message.
acapture::ICaptureSource* CApp::AddAudioInput(const SourceDesc& request, acapture::CAudioContext* context) {
    acapture::ICaptureSource* source = nullptr;
    try {
        if (!context) context = GetActiveAudioContext();
        const int32_t type = SourceKindToAudioType(request.kind);
        // An input already found for this type and path is started and returned as it is: no
        // second source is made, and the record's name and id are not applied to it.
        if (acapture::ICaptureSource* same = FindSameInput(*context, type, request.path)) {
            same->start();
            return same;
        }
        source = context->createSource(type);
        if (!source) return nullptr;
        source->setName(request.name.c_str());
        // The device or file is set before the start. A source of neither type gets only its name.
        if (auto* microphone = dynamic_cast<acapture::IMicrophone*>(source)) {
            microphone->setDeviceId(request.id.c_str());
            microphone->setDevicePath(request.path.c_str());
        } else if (auto* file = dynamic_cast<acapture::IAudioFile*>(source)) {
            file->setPath(request.path.c_str());
        }
        source->start();
    } catch (const CKVExcept& e) {
        g_logfile.PrintW("Exception: %s", e.Message());
        platform::ui::MessageBox(platform::ui::kNoWindow, e.Message(), "Error",
                                 platform::ui::MB_OK | platform::ui::MB_ICONERROR);
    }
    return source;
}

// The record's sourceNumber is the track id, the key by which the mute and volume methods below
// address the mixer. Its zOrder is just the place in this list, from 0.
int32_t CApp::ListSceneAudio(std::vector<SourceDesc>& list, acapture::CAudioContext* context) {
    list.clear();
    if (!context) context = GetActiveAudioContext();
    acapture::CAudioSources& sources = *context->getSources();
    int32_t index = 0;
    for (acapture::ICaptureSource* source : capture::CollectionRange(sources)) {
        SourceDesc record;
        record.zOrder = index++;
        record.sourceNumber = source->getTrackId();
        record.kind = AudioTypeToSourceKind(source->getType());
        record.name = source->getName();
        if (auto* microphone = dynamic_cast<acapture::IMicrophone*>(source)) record.id = microphone->getDeviceId();
        record.path = InputPathOf(*source);
        list.push_back(std::move(record));
    }
    return sources.size();
}

void CApp::EnumAudioInputs(std::vector<SourceDesc>& list) {
    list.clear();
    // Read once and cleared at the end, so the first listing is logged in full and later ones are
    // silent.
    const bool logging = audioInputsFirstCall_;
    if (logging) g_logfile.PrintW("Enumerating audio inputs");
    acapture::IAudioInputs& inputs = *GetActiveAudioContext()->getInputs(false);
    for (acapture::IAudioInput* input : capture::CollectionRange(inputs)) {
        SourceDesc record;
        record.kind = kSourceMicrophone;
        record.name = input->getName();
        record.id = input->getId();
        record.path = input->getDisplayName();  // the server's own name, which a microphone opens
        if (logging) g_logfile.PrintW("  %s: %s {%s}", record.id.c_str(), record.name.c_str(), record.path.c_str());
        list.push_back(std::move(record));
    }
    if (list.empty() && logging) g_logfile.PrintW("No audio inputs found");
    audioInputsFirstCall_ = false;
}

// One mixer that is not muted makes this false. Scenes without a mixer are passed over, so a
// project with no mixers at all counts as muted.
bool CApp::GetGlobalMute() {
    for (const auto& scene : project_.scenes) {
        acapture::CAMixer* mixer = scene->audioContext ? scene->audioContext->getMixer() : nullptr;
        if (mixer && !mixer->isMuteAll()) return false;
    }
    return true;
}

// Uses the mixers' own mute-all switch; the track volumes and keptVolumes_ are not touched, so
// single mutes are kept apart from this one.
void CApp::SetGlobalMute(bool muted) {
    for (const auto& scene : project_.scenes)
        if (acapture::CAMixer* mixer = scene->audioContext ? scene->audioContext->getMixer() : nullptr)
            mixer->setMuteAll(muted);
}

// Null without an active scene, audio context or mixer; the callers below test for it.
acapture::CAMixer* CApp::ActiveMixer() {
    CScene* scene = project_.GetActiveScene();
    return scene && scene->audioContext ? scene->audioContext->getMixer() : nullptr;
}

// A muted track is one whose volume in the mixer is exactly 0; no separate mute state is asked
// for. Without a mixer the answer is false.
bool CApp::IsTrackMuted(const SourceDesc& track) {
    acapture::CAMixer* mixer = ActiveMixer();
    return mixer && mixer->getVolume(track.sourceNumber) == 0.0f;
}

// The record's muted flag says which way to go, so the caller sets or clears it first.
void CApp::SetTrackMute(SourceDesc& track) {
    acapture::CAMixer* mixer = ActiveMixer();
    if (!mixer) return;
    if (track.flags & kSourceFlagMuted) {
        // The volume kept is the record's, not one read from the mixer, so the record must hold
        // the current volume. Muting at 0.6 keeps 0.6 and sets the mixer to 0; unmuting writes 0.6
        // back to both record and mixer.
        keptVolumes_[mixer][track.sourceNumber] = track.volume;
        mixer->setVolume(track.sourceNumber, 0.0f);
        return;
    }
    // A track with nothing kept comes back at 1.0. The kept entry is not erased, and the next mute
    // overwrites it.
    track.volume = KeptVolume(keptVolumes_, mixer, track.sourceNumber, 1.0f);
    mixer->setVolume(track.sourceNumber, track.volume);
}

void CApp::GetTrackVolume(SourceDesc& track) {
    acapture::CAMixer* mixer = ActiveMixer();
    if (!mixer) return;
    const float volume = mixer->getVolume(track.sourceNumber);
    if (volume != 0.0f) {
        track.volume = volume;
        return;
    }
    // Muted: the volume to come back to, or 0 for a track silenced some other way.
    track.volume = KeptVolume(keptVolumes_, mixer, track.sourceNumber, 0.0f);
}

void CApp::SetTrackVolume(SourceDesc& track) {
    // A volume of 0 would read as muted in IsTrackMuted, so the lowest setting becomes 0.001, in
    // the caller's record as well.
    if (track.volume == 0.0f) track.volume = 0.001f;
    if (acapture::CAMixer* mixer = ActiveMixer()) mixer->setVolume(track.sourceNumber, track.volume);
}

}  // namespace kestrava
