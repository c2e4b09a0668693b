/*
 * Finds the display adapters whose hardware H.264 encoder can really be opened, and marks those
 * encoders as available. The first successful inventory stores the adapter names, from the bus or
 * else from OpenCL; later calls only repeat the probe over the stored names. Detection runs once
 * and builds on that inventory. The machine is reached through the functions in HardwareSources,
 * and the shared state is guarded by one recursive lock, because the public methods call one
 * another while holding it.
 */
#include "broadcast/engine/hardware_inventory.h"

#include <iostream>
#include <map>

#include "base/logfile.h"
#include "base/text.h"
#include "broadcast/encoder_schemas.h"
#include "broadcast/engine/h264_encoder.h"
#include "platform/sys/cpu_id.h"
#include "platform/sys/display_adapters.h"
#include "platform/sys/format.h"
#include "platform/sys/opencl_platforms.h"
#include "platform/sys/os_version.h"

namespace bcast {
namespace {

// The order matters: MatchGpuVendors returns positions in this list, 0 for h264_nvenc, 1 for
// h264_amf and 2 for h264_qsv.
const std::vector<std::string>& HardwareEncoderNames() {
    static const std::vector<std::string> names = {"h264_nvenc", "h264_amf", "h264_qsv"};
    return names;
}

// Sorted by encoder name, so it is walked "h264_amf", "h264_nvenc", "h264_qsv".
const std::map<std::string, std::vector<std::string>>& VendorWords() {
    static const std::map<std::string, std::vector<std::string>> words = {
        {"h264_amf", {"RADEON", "AMD", "FIREPRO", "FIRESTREAM"}},
        {"h264_nvenc", {"NVIDIA"}},
        {"h264_qsv", {"INTEL"}},
    };
    return words;
}

bool BeginsWithIgnoringCase(const std::string& text, const std::string& word) {
    // The length test comes first, so a name shorter than the word is no match.
    return text.size() >= word.size() &&
           text::EqualsIgnoreCase(std::string_view(text).substr(0, word.size()), word);
}

}  // namespace

// Only the start of the name counts: "Radeon X" gives h264_amf, while "Mobile Radeon X" gives an
// empty text.
std::string VendorEncoderFor(const std::string& adapterName) {
    for (const auto& [encoder, words] : VendorWords())
        for (const auto& word : words)
            if (BeginsWithIgnoringCase(adapterName, word)) return encoder;
    return {};
}

// The outer loop runs over the encoders, so the result follows their preference and not the
// adapters' order. Adapters "Intel A" and "NVIDIA B" append h264_nvenc, then h264_qsv, and return
// 0. Two adapters of one vendor append its encoder twice.
int32_t MatchGpuVendors(const std::vector<std::string>& adapterNames,
                        std::vector<std::string>& encoderNames) {
    int32_t first = -1;
    const auto& encoders = HardwareEncoderNames();
    for (size_t position = 0; position < encoders.size(); ++position) {
        for (const auto& adapter : adapterNames) {
            if (VendorEncoderFor(adapter) != encoders[position]) continue;
            encoderNames.push_back(encoders[position]);
            if (first == -1) first = static_cast<int32_t>(position);
        }
    }
    return first;
}

HardwareSources SystemHardwareSources() {
    HardwareSources sources;
    sources.hypervisorPresent = platform::sys::HypervisorPresent;
    sources.adapterNames = [](uint32_t* errorCode) -> std::optional<std::vector<std::string>> {
        auto adapters = platform::sys::ListDisplayAdapters(errorCode);
        // No value means that the listing failed, which the inventory treats differently from an
        // empty list.
        if (!adapters) return std::nullopt;
        std::vector<std::string> names;
        for (const auto& adapter : *adapters) names.push_back(adapter.name);
        return names;
    };
    sources.openClPlatformNames = [] {
        std::vector<std::string> names;
        std::vector<platform::sys::OpenClPlatformId> ids;
        // A failed query counts as no platforms, so the caller gets an empty list.
        if (platform::sys::GetOpenClPlatforms(&ids) != 0) return names;
        for (auto id : ids) names.push_back(platform::sys::GetOpenClPlatformName(id));
        return names;
    };
    sources.osVersion = [] {
        const auto version = platform::sys::GetOsVersion();
        return platform::sys::Format("%d.%d", version.major, version.minor);
    };
    sources.probeEncoder = ProbeEncoder;
    sources.markEncoderAvailable = [](const std::string& encoder) { MarkEncoderAvailable(encoder); };
    sources.log = [](const std::string& line) { g_logfile.WriteString(line.c_str()); };
    sources.report = &std::cout;
    return sources;
}

HardwareInventory::HardwareInventory(HardwareSources sources) : sources_(std::move(sources)) {}

void HardwareInventory::ReportLine(const std::string& line) {
    if (!sources_.report) return;
    *sources_.report << line << std::endl;
}

void HardwareInventory::DetectGpuEncoders() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!detectionPending_) return;
    // Cleared before the work starts, so detection is not repeated, not even after the early
    // return on a virtual machine.
    detectionPending_ = false;
    if (sources_.hypervisorPresent && sources_.hypervisorPresent()) {
        sources_.log("GPU detection disabled on virtual machine");
        return;
    }
    sources_.log("Checking available GPUs");
    std::vector<std::string> names;
    // Returns just the adapters whose encoder passed the probe, so the loop below needs only to
    // tell the vendors apart.
    GetVideoControllerNames(names);
    for (const auto& name : names) {
        const std::string lower = text::AsciiLower(name);
        const char* vendor = nullptr;
        const char* encoder = nullptr;
        if (lower.find("intel") != std::string::npos) {
            vendor = "Intel";
            encoder = "h264_qsv";
        } else if (lower.find("nvidia") != std::string::npos) {
            vendor = "nVidia";
            encoder = "h264_nvenc";
        } else if (lower.find("amd") != std::string::npos ||
                   lower.find("radeon") != std::string::npos) {
            vendor = "AMD";
            encoder = "h264_amf";
        }
        if (!encoder) continue;
        sources_.log(std::string(vendor) + " GPU found: " + name);
        if (sources_.markEncoderAvailable) sources_.markEncoderAvailable(encoder);
    }
}

void HardwareInventory::GetVideoControllerNames(std::vector<std::string>& names) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // The adapters are listed once, but their encoders are opened again on each call, so the
    // answer follows what works at that moment.
    if (inventoryTaken_) {
        ProbeHardwareEncoders(names);
        return;
    }
    ReportLine("version: " + (sources_.osVersion ? sources_.osVersion() : std::string()));
    uint32_t errorCode = 0;
    auto adapters = sources_.adapterNames ? sources_.adapterNames(&errorCode) : std::nullopt;
    // inventoryTaken_ is still false here, so the next call tries the listing again.
    if (!adapters) {
        ReportLine(platform::sys::Format("Could not connect. Error code = 0x%x", errorCode));
        return;
    }
    if (!adapters->empty()) ReportLine("video: " + adapters->front());
    inventoryTaken_ = true;
    for (const auto& adapter : *adapters) {
        ReportLine("Видео : " + adapter);
        adapterNames_.push_back(adapter);
    }
    // OpenCL is asked only when the bus was read and listed no adapter. Its platform names then
    // pass through the same vendor match and probe.
    if (adapterNames_.empty()) CollectOpenClPlatformNames();
    ProbeHardwareEncoders(names);
    ReportLine("");
}

void HardwareInventory::ProbeHardwareEncoders(std::vector<std::string>& names) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    for (const auto& adapter : adapterNames_) {
        const std::string encoder = VendorEncoderFor(adapter);
        // Names without a vendor word are skipped before the probe. Without a probe function no
        // adapter is reported. Results are added behind what the caller's list already holds.
        if (!encoder.empty() && sources_.probeEncoder && sources_.probeEncoder(encoder))
            names.push_back(adapter);
    }
}

void HardwareInventory::CollectOpenClPlatformNames() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // The old names go first, so without an OpenCL source the list ends up empty.
    adapterNames_.clear();
    if (sources_.openClPlatformNames) adapterNames_ = sources_.openClPlatformNames();
}

HardwareInventory& ProcessHardwareInventory() {
    // Made once and never destroyed: the stream threads may still ask while the process exits.
    static HardwareInventory* inventory = new HardwareInventory(SystemHardwareSources());
    return *inventory;
}

void GetVideoControllerNames(std::vector<std::string>& names) {
    ProcessHardwareInventory().GetVideoControllerNames(names);
}

}  // namespace bcast
