#pragma once
// The machine's display adapters as the PCI bus lists them, named "<vendor> <device>" so that a
// name begins with the maker's usual word ("NVIDIA", "Intel", "AMD").
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform::sys {

struct DisplayAdapter {
    uint16_t vendorId = 0;
    uint16_t deviceId = 0;
    std::string name;
};

struct PciPaths {
    std::filesystem::path devices = "/sys/bus/pci/devices";
    // The PCI id database, read for device names when present.
    std::vector<std::filesystem::path> idDatabases = {"/usr/share/misc/pci.ids",
                                                      "/usr/share/hwdata/pci.ids"};
};

// Display-class devices (PCI class 0x03) in bus order. Nothing (no value) when the device folder
// cannot be read; errorCode then holds the system result code of the failure.
std::optional<std::vector<DisplayAdapter>> ListDisplayAdapters(const PciPaths& paths,
                                                               uint32_t* errorCode = nullptr);
std::optional<std::vector<DisplayAdapter>> ListDisplayAdapters(uint32_t* errorCode = nullptr);

// The short maker name of a PCI vendor id ("NVIDIA", "Intel", "AMD", ...), empty when unknown.
std::string PciVendorName(uint16_t vendorId);

}  // namespace platform::sys
