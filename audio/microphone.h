#pragma once
// A microphone source: a capture source opened by device id (its position in the device list)
// and remembered by device path (the device's unique name).
#include <string>

#include "audio/capture_source.h"

namespace acapture {

class IMicrophone : public ICaptureSource {
public:
    IMicrophone() : ICaptureSource(kMicrophoneSource) {}

    // A null text changes nothing.
    virtual void setDeviceId(const char* id) = 0;
    virtual const std::string& getDeviceId() const { return deviceId_; }
    virtual void setDevicePath(const char* path) = 0;
    virtual const std::string& getDevicePath() const { return devicePath_; }

protected:
    std::string deviceId_;
    std::string devicePath_;
};

}  // namespace acapture
