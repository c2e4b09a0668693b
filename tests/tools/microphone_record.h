#pragma once
// A microphone as the core lists its audio inputs: a display name and the device path that
// identifies it.
#include <string>

#include "base/source_desc.h"

namespace kvtest {

inline SourceDesc MicrophoneRecord(const std::string& name, const std::string& path) {
    SourceDesc input;
    input.kind = kSourceMicrophone;
    input.name = name;
    input.path = path;
    return input;
}

}  // namespace kvtest
