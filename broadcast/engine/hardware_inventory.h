#pragma once
// Which hardware H.264 encoders work on this machine: the display adapters' names (PCI, or the
// OpenCL platforms when the bus lists none), mapped to an encoder by the vendor word they begin
// with and kept only when that encoder really opens.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace bcast {

// What the inventory asks of the machine; the process-wide inventory uses the real ones, tests
// give their own.
struct HardwareSources {
    std::function<bool()> hypervisorPresent;
    // Adapter names; no value (and the system result code) when the bus cannot be read.
    std::function<std::optional<std::vector<std::string>>(uint32_t* errorCode)> adapterNames;
    std::function<std::vector<std::string>()> openClPlatformNames;
    std::function<std::string()> osVersion;  // "major.minor"
    std::function<bool(const std::string& encoder)> probeEncoder;
    std::function<void(const std::string& encoder)> markEncoderAvailable;
    std::function<void(const std::string& line)> log;  // the program's log
    std::ostream* report = nullptr;                     // the inventory's report lines
};

HardwareSources SystemHardwareSources();

class HardwareInventory {
public:
    explicit HardwareInventory(HardwareSources sources);

    // Once per process: marks the hardware encoders whose adapters pass a test encode.
    void DetectGpuEncoders();
    // Appends the name of every adapter whose hardware encoder opens; the list is kept.
    void GetVideoControllerNames(std::vector<std::string>& names);
    // The probe step over the stored adapter names.
    void ProbeHardwareEncoders(std::vector<std::string>& names);
    // Replaces the adapter names with the OpenCL platform names.
    void CollectOpenClPlatformNames();

    const std::vector<std::string>& AdapterNames() const { return adapterNames_; }

private:
    void ReportLine(const std::string& line);

    HardwareSources sources_;
    // The detection and the inventory are reached from the UI, the stream starter and the
    // restream bootstrap: one at a time, as if called one after another.
    std::recursive_mutex lock_;
    std::vector<std::string> adapterNames_;
    bool inventoryTaken_ = false;
    bool detectionPending_ = true;
};

// The process-wide inventory over the real machine (its detection is DetectGpuEncoders of
// broadcast/gpu_detection.h).
HardwareInventory& ProcessHardwareInventory();

void GetVideoControllerNames(std::vector<std::string>& names);

// The hardware encoder whose vendor word the adapter name begins with (ASCII case ignored), or
// an empty text.
std::string VendorEncoderFor(const std::string& adapterName);

// Per hardware encoder in preference order (NVENC, AMF, Quick Sync) and per adapter mapping to
// it, appends the encoder name; the position of the first encoder found, or -1.
int32_t MatchGpuVendors(const std::vector<std::string>& adapterNames,
                        std::vector<std::string>& encoderNames);

}  // namespace bcast
