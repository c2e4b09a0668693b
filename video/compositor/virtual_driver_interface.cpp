/*
 * Delivers frames to the virtual camera in each format that it reports as opened. Init finds the
 * camera and wraps it; SendFrame then asks for the opened formats and copies or letterboxes the
 * frame into a buffer kept for each one. Destroy is final: it drops the lookup, the wrapper and
 * the buffers, and a later Init returns false.
 */
#include "video/compositor/virtual_driver_interface.h"

#include <cstring>
#include <string>

#include "base/logfile.h"

namespace vcapture {

namespace {

struct VirtualCameraLookup {
    std::string wantedName;
    std::shared_ptr<platform::vcam::IVirtualCamera> propertySet;
};

std::mutex g_lookupLock;  // guards g_lookup
std::unique_ptr<VirtualCameraLookup> g_lookup;

void ReleaseVirtualCameraLookup() {
    std::lock_guard<std::mutex> guard(g_lookupLock);
    g_lookup.reset();
}

}  // namespace

platform::vcam::IVirtualCamera* FindVirtualCameraDriver() {
    std::lock_guard<std::mutex> guard(g_lookupLock);
    if (g_lookup) return g_lookup->propertySet.get();
    auto lookup = std::make_unique<VirtualCameraLookup>();
    lookup->wantedName = platform::vcam::kDriverName;
    lookup->propertySet = platform::vcam::Driver()->FindByName(lookup->wantedName);
    // Only a successful lookup is cached, so while the driver is missing each call searches again.
    if (!lookup->propertySet) return nullptr;
    g_lookup = std::move(lookup);
    return g_lookup->propertySet.get();
}

CVirtualDriverInterface::CVirtualDriverInterface() {
    // The table ends at the row whose bit is 0. Buffers are added in table order, and SendFrame
    // relies on buffers_[row] belonging to VirtualCameraFormats[row].
    for (int row = 0; VirtualCameraFormats[row].bit != 0; ++row)
        buffers_.push_back(
            std::make_unique<FormatBuffer>(VirtualCameraFormats[row].width, VirtualCameraFormats[row].height));
}

CVirtualDriverInterface::~CVirtualDriverInterface() {
    if (!destroyed_) Destroy();
}

bool CVirtualDriverInterface::Init() {
    g_logfile.PrintW("Initializing virtual driver interface");
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!wrapper_ && !destroyed_) {
        if (platform::vcam::IVirtualCamera* camera = FindVirtualCameraDriver())
            wrapper_ = std::make_unique<driver::CWd3ProxyPluginIFace>(*camera);
    }
    return wrapper_ != nullptr;
}

uint32_t CVirtualDriverInterface::OpenedFormats() const {
    uint32_t mask = 0;
    if (wrapper_) wrapper_->GetOpenedFormats(&mask);
    return mask;
}

void CVirtualDriverInterface::SendFrame(const FrameImage& frame) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (buffers_.empty() || !wrapper_) return;
    // The stride must hold at least one full row: 1280 pixels of 4 channels need 5120. A larger
    // stride passes.
    if (!frame.pixels || frame.width <= 0 || frame.height <= 0 || (frame.channels != 3 && frame.channels != 4) ||
        frame.stride < frame.width * frame.channels)
        return;
    uint32_t mask = 0;
    wrapper_->GetOpenedFormats(&mask);  // a refusal leaves 0: nothing is sent
    for (size_t row = 0; mask != 0 && row < buffers_.size(); ++row)
        if (mask & VirtualCameraFormats[row].bit) SendToFormat(frame, *buffers_[row]);
    NoteDeviceLoss();
}

void CVirtualDriverInterface::NoteDeviceLoss() {
    // Asked after every frame, answered the same way until the camera finds its device again.
    const bool lost = !wrapper_->PropertySet().DevicePresent();
    // Logged only on the change from present to lost. The flag clears when the device is back, so
    // another loss is logged again.
    if (lost && !deviceLossLogged_) g_logfile.PrintA("Virtual camera device lost; looking for it again");
    deviceLossLogged_ = lost;
}

void CVirtualDriverInterface::SendToFormat(const FrameImage& frame, FormatBuffer& buffer) {
    if (frame.width == buffer.width && frame.height == buffer.height) {
        CopyInto(frame, buffer);
    } else {
        // Zeroes the whole buffer first, so that the area outside the letterbox rectangle keeps
        // nothing of an earlier frame.
        std::memset(buffer.pixels.get(), 0, size_t(buffer.usedSize));
        ScaleInto(frame, LetterboxRect(frame.width, frame.height, buffer.width, buffer.height), buffer);
    }
    // The driver's own row is looked up by height, and it selects the property: row 2 goes to
    // kFirstFrameProperty + 2. A height without a row sends nothing.
    const int row = platform::vcam::FormatRowOfHeight(buffer.height);
    if (row < 0) return;
    // A refused frame is dropped; the next one tries again.
    wrapper_->PropertySet().SetFrame(platform::vcam::kFirstFrameProperty + uint32_t(row), buffer.pixels.get(),
                                     platform::vcam::FrameBytes(row));
}

void CVirtualDriverInterface::Destroy() {
    g_logfile.PrintW("Destroying virtual driver interface");
    std::lock_guard<std::recursive_mutex> guard(lock_);
    ReleaseVirtualCameraLookup();
    wrapper_.reset();
    buffers_.clear();
    // Stays set, which keeps Init from making a new wrapper and the destructor from running
    // Destroy twice.
    destroyed_ = true;
}

}  // namespace vcapture
