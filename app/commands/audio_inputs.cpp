/*
 * Identifies audio inputs in a context's source list and takes them out of it. Each source is
 * reduced to one text through a cast picked by its reported type, and the search compares that
 * text with the wanted path.
 */
#include "app/commands/audio_inputs.h"

#include <strings.h>

#include "audio/audio_context.h"
#include "audio/audio_file_interface.h"
#include "audio/audio_track.h"
#include "audio/microphone.h"

namespace kestrava {

std::string InputPathOf(acapture::ICaptureSource& source) {
    switch (source.getType()) {
    case acapture::kMicrophoneSource:
        // If the cast fails, control leaves the switch and the answer is the empty text.
        if (auto* microphone = dynamic_cast<acapture::IMicrophone*>(&source)) return microphone->getDevicePath();
        break;
    case acapture::kAudioFileSource:
        if (auto* file = dynamic_cast<acapture::IAudioFile*>(&source)) return file->getPath();
        break;
    case acapture::kAudioTrackSource:
        if (auto* track = dynamic_cast<acapture::CAudioTrack*>(&source)) return track->path_;
        break;
    default: break;
    }
    return {};
}

acapture::ICaptureSource* FindSameInput(acapture::CAudioContext& context, int32_t type, const std::string& path) {
    for (acapture::ICaptureSource* source : capture::CollectionRange(*context.getSources())) {
        if (source->getType() != type) continue;
        // The type test short-circuits, so system audio matches whatever path was passed.
        if (type == acapture::kSystemAudioSource || strcasecmp(InputPathOf(*source).c_str(), path.c_str()) == 0)
            return source;
    }
    return nullptr;
}

bool RemoveAudioSource(acapture::CAudioContext& context, acapture::ICaptureSource* source) {
    acapture::CAudioSources& sources = *context.getSources();
    for (int32_t i = 0; i < sources.size(); ++i) {
        if (sources.at(i) != source) continue;
        // The index is not used again once the list has changed.
        sources.remove(i);
        return true;
    }
    return false;
}

}  // namespace kestrava
