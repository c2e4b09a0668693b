#pragma once
// How the audio commands recognise an input in a scene's audio list: by type and by the text it
// is known by, letter case aside.
#include <cstdint>
#include <string>

namespace acapture {
class CAudioContext;
class ICaptureSource;
}

namespace kestrava {

// The text an input of the type is known by: a microphone's device name, a file's path, a media
// track's path; empty for system audio, of which a scene has one.
std::string InputPathOf(acapture::ICaptureSource& source);

// The context's source of the same input: any system-audio source, else the first of the type
// whose device name or path equals `path`, letter case aside.
acapture::ICaptureSource* FindSameInput(acapture::CAudioContext& context, int32_t type, const std::string& path);

// Removes (and so destroys) the source from the context's list; false when it is not there.
bool RemoveAudioSource(acapture::CAudioContext& context, acapture::ICaptureSource* source);

}  // namespace kestrava
