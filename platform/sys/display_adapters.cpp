/*
 * Walks the PCI device folders and builds a named list of the devices whose class is display. A
 * device's class is read first, and its vendor and device numbers only when the class fits. The
 * numbers then go through the built-in table of short maker names and the pci.ids databases, with
 * the bare hex number as last resort, so an adapter gets a name even without a database. Nothing
 * is cached: each listing reads the folders and databases afresh.
 */
#include "platform/sys/display_adapters.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <system_error>

#include "platform/sys/format.h"
#include "platform/sys/result_code.h"

namespace platform::sys {
namespace {

// Base 16 accepts text with or without the prefix, such as "0x10de". A missing or empty file gives
// no value, and so does text that is not hex, which stoul reports by throwing.
std::optional<uint32_t> ReadHexFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string text;
    if (!(in >> text)) return std::nullopt;
    try {
        return static_cast<uint32_t>(std::stoul(text, nullptr, 16));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

struct IdNames {
    std::string vendor;
    std::string device;
};

// One pass over pci.ids: "vvvv  Vendor name" lines, then "\tdddd  Device name" lines below them.
IdNames LookUpIds(const std::vector<std::filesystem::path>& databases, uint16_t vendorId,
                  uint16_t deviceId) {
    IdNames names;
    const std::string vendorKey = Format("%04x", vendorId);
    const std::string deviceKey = Format("\t%04x", deviceId);
    for (const auto& database : databases) {
        std::ifstream in(database);
        if (!in) continue;
        std::string line;
        bool inVendor = false;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            if (line[0] != '\t') {
                // The next line without a tab starts another vendor, so the device was not listed
                // under this one.
                if (inVendor) break;
                // In "10de  NVIDIA Corporation" the id fills positions 0 to 3 and the name begins
                // at 6.
                if (line.compare(0, 4, vendorKey) == 0 && line.size() > 6) {
                    inVendor = true;
                    names.vendor = line.substr(6);
                }
            } else if (inVendor && line.size() > 7 && line.compare(0, 5, deviceKey) == 0 &&
                       line[5] == ' ') {
                // Behind the tab, four digits and two blanks the name begins at 7. Subsystem lines
                // start with two tabs and so never match deviceKey.
                names.device = line.substr(7);
                break;
            }
        }
        // The first database that knows the vendor settles it, even when it lacks the device.
        if (inVendor) break;
    }
    return names;
}

}  // namespace

std::string PciVendorName(uint16_t vendorId) {
    switch (vendorId) {
        case 0x10de: return "NVIDIA";
        case 0x8086: return "Intel";
        case 0x1002:
        case 0x1022: return "AMD";
        case 0x1a03: return "ASPEED";
        case 0x102b: return "Matrox";
        case 0x15ad: return "VMware";
        case 0x1234: return "QEMU";
        case 0x1af4: return "Red Hat";
        case 0x1414: return "Microsoft";
        case 0x80ee: return "VirtualBox";
        default: return "";
    }
}

std::optional<std::vector<DisplayAdapter>> ListDisplayAdapters(const PciPaths& paths,
                                                               uint32_t* errorCode) {
    std::error_code error;
    std::filesystem::directory_iterator it(paths.devices, error);
    if (error) {
        if (errorCode) *errorCode = ResultFromErrno(error.value());
        return std::nullopt;
    }
    std::vector<std::filesystem::path> devices;
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error) break;
        devices.push_back(it->path());
    }
    // Directory iteration has no set order; fixed-width hex addresses such as 0000:01:00.0 sort as
    // text into bus order.
    std::sort(devices.begin(), devices.end());

    std::vector<DisplayAdapter> adapters;
    for (const auto& device : devices) {
        auto pciClass = ReadHexFile(device / "class");
        // The class has three bytes with the base class on top: 0x030000 >> 16 gives 0x03.
        if (!pciClass || (*pciClass >> 16) != 0x03) continue;
        DisplayAdapter adapter;
        adapter.vendorId = static_cast<uint16_t>(ReadHexFile(device / "vendor").value_or(0));
        adapter.deviceId = static_cast<uint16_t>(ReadHexFile(device / "device").value_or(0));
        IdNames ids = LookUpIds(paths.idDatabases, adapter.vendorId, adapter.deviceId);
        std::string vendor = PciVendorName(adapter.vendorId);
        // The short name goes before the database's longer one: vendor 10de with an unlisted
        // device 1c03 becomes "NVIDIA Device 1c03".
        if (vendor.empty()) vendor = ids.vendor.empty() ? Format("Vendor %04x", adapter.vendorId)
                                                        : ids.vendor;
        adapter.name = vendor + " " +
                       (ids.device.empty() ? Format("Device %04x", adapter.deviceId) : ids.device);
        adapters.push_back(std::move(adapter));
    }
    return adapters;
}

std::optional<std::vector<DisplayAdapter>> ListDisplayAdapters(uint32_t* errorCode) {
    return ListDisplayAdapters(PciPaths{}, errorCode);
}

}  // namespace platform::sys
