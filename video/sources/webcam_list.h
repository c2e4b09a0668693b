#pragma once
// The webcams the user can choose from, with the capture formats each offers. A video context's
// refreshWebcams enumerates the devices into its own cache once (GetVideoCapsMMF) and rebuilds
// the one process-wide list from it; the add-webcam dialog and action read that list, and the
// webcam source opens a device by the path its entry gives. UI thread only: nothing here locks.
#include <cstdint>
#include <string>

#include "base/collection.h"
#include "video/compositor/capture_device_record.h"

namespace vcapture {

// One capture format: frame size and frame rate.
class CCapability : public capture::ICollectable<CCapability> {
public:
    struct Size {
        int32_t width = 0;
        int32_t height = 0;
    };

    CCapability() = default;
    CCapability(int32_t width, int32_t height, float frameRate) : size_{width, height}, frameRate_(frameRate) {}

    // True when both sizes are equal and the other's frame rate truncates to 0 (nothing compares
    // capabilities; the test is kept as the format defines it).
    bool isEqual(const CCapability& other) const override;
    void assign(const CCapability& other) override;
    // Width in the low 32 bits, height in the high.
    virtual void setSize(uint64_t packed);
    virtual void setFrameRate(float rate) { frameRate_ = rate; }
    virtual const Size* getSize() const { return &size_; }
    virtual float getFrameRate() const { return frameRate_; }

private:
    Size size_;
    float frameRate_ = 0.0f;
};

// Copying one into another first clears the target, then appends a copy of each element.
class CCapabilities : public capture::ICollection<CCapability> {
public:
    void copyFrom(const CCapabilities& other);
};

class IWebcam : public capture::ICollectable<IWebcam> {
public:
    virtual const char* getName() const = 0;
    // The device's position in the enumeration as decimal text: its identity.
    virtual const char* getId() const = 0;
    // The device path the webcam source opens.
    virtual const char* getPath() const = 0;
    virtual void setPath(const char* path) = 0;
    virtual CCapabilities* getCapabilities() = 0;
    virtual const CCapabilities* getCapabilities() const = 0;
};

class CWebCam : public IWebcam {
public:
    CWebCam(std::string name, std::string id, std::string path)
        : name_(std::move(name)), id_(std::move(id)), path_(std::move(path)) {}

    // The ids are equal.
    bool isEqual(const IWebcam& other) const override;
    // Copies the name, the id and the capabilities.
    void assign(const IWebcam& other) override;
    const char* getName() const override { return name_.c_str(); }
    const char* getId() const override { return id_.c_str(); }
    const char* getPath() const override { return path_.c_str(); }
    void setPath(const char* path) override { path_ = path ? path : ""; }
    CCapabilities* getCapabilities() override { return &capabilities_; }
    const CCapabilities* getCapabilities() const override { return &capabilities_; }

private:
    std::string name_;
    std::string id_;
    std::string path_;
    CCapabilities capabilities_;
};

class IWebcams : public capture::ICollection<IWebcam> {};

// The process-wide list, made on first use.
IWebcams& GetWebcams();

// Enumerates the webcams into the map, keyed by their position. Access refused by the system:
// logged, a warning box shown, and the walk ends with the devices found so far. Only the modes
// the webcam source can show are kept; a device whose formats cannot be read, or that has no
// such mode, is logged and left out. Throws CKVExcept when the devices cannot be listed.
void GetVideoCapsMMF(CaptureDeviceMap& devices);

// refreshWebcams of a video context: enumerates into the context's cache when it is empty, and
// rebuilds the process-wide list when its count differs from the cache's.
IWebcams* RefreshWebcams(CaptureDeviceMap& cache);

}  // namespace vcapture
