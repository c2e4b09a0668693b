/*
 * Translates capture and audio type codes into SourceDesc kind codes, and audio kinds back,
 * through stateless switches. An unknown code gives 0 rather than an error, so callers must check
 * for it.
 */
#include "base/source_desc.h"

int32_t CaptureTypeToSourceKind(int32_t type) {
    switch (type) {
        case 2: return kSourceMediaFile;
        case 4: return kSourceWindow;
        // Listed singly so that other numbers fall to the default: 9 gives 9, but 10 gives 0.
        case 1:
        case 3:
        case 5:
        case 6:
        case 7:
        case 8:
        case 9: return type;
        default: return kSourceNone;
    }
}

int32_t AudioTypeToSourceKind(int32_t type) {
    switch (type) {
        case 0x4000: return kSourceMicrophone;
        case 0x4001: return kSourceSystemAudio;
        case 0x4002: return kSourceAudioFile;
        case 0x4003: return kSourceMediaAudio;
        default: return kSourceNone;
    }
}

int32_t SourceKindToAudioType(int32_t kind) {
    switch (kind) {
        case kSourceMicrophone: return 0x4000;
        case kSourceSystemAudio: return 0x4001;
        case kSourceAudioFile: return 0x4002;
        case kSourceMediaAudio: return 0x4003;
        default: return 0;
    }
}
