// The scene's audio context as the project file holds it. Reading has no reader of its own: the
// scene reader hands "acontext" to the source reader (source_elements.h).
#include "audio/audio_context.h"
#include "audio/audio_file_interface.h"
#include "audio/audio_sources.h"
#include "audio/microphone.h"
#include "project/number_text.h"
#include "project/source_elements.h"
#include "project/xml_file.h"

namespace kestrava {
namespace {

enum AudioType : int32_t { kMicrophone = 0x4000, kAudioFile = 0x4002, kMediaTrack = 0x4003 };

}  // namespace

CXmlFile& CXmlFile::WriteAudioContext(acapture::CAudioContext& context) {
    OpenTag("acontext");
    acapture::CAudioSources* sources = context.getSources();
    const int32_t count = sources ? sources->size() : 0;
    if (count > 0) {
        OpenTag("sources");
        for (int32_t i = 0; i < count; ++i)
            if (acapture::ICaptureSource* source = sources->at(i)) WriteAudioSource(*source);
        CloseTag();
    }
    return CloseTag();
}

CXmlFile& CXmlFile::WriteAudioSource(acapture::ICaptureSource& source) {
    // A media file's sound comes back with the media-file source.
    const int32_t type = source.getType();
    if (type == kMediaTrack) return *this;
    OpenTag("source");
    WriteAttribute("name", source.getName());
    WriteAttribute("volume", FormatInt32(source.getVolume()));
    WriteAttribute("type", FormatInt32(type));
    // Files from before wrote 0 for every volume: only with this mark does "volume" count.
    WriteAttribute(kVolumeSetAttribute, "1");
    WriteParams(source.getParams());
    if (type == kMicrophone) {
        if (auto* microphone = dynamic_cast<acapture::IMicrophone*>(&source)) WriteMike(*microphone);
    } else if (type == kAudioFile) {
        if (auto* file = dynamic_cast<acapture::IAudioFile*>(&source)) WriteAudioFile(*file);
    }
    return CloseTag();
}

CXmlFile& CXmlFile::WriteMike(const acapture::IMicrophone& microphone) {
    OpenTag("mike");
    WriteAttribute("path", microphone.getDevicePath());
    WriteAttribute("id", microphone.getDeviceId());
    return CloseTag();
}

CXmlFile& CXmlFile::WriteAudioFile(const acapture::IAudioFile& file) {
    return OpenTag("audiofile").WriteAttribute("path", file.getPath()).CloseTag();
}

}  // namespace kestrava
