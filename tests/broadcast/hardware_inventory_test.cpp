/*
 * Checks how display adapters are turned into a choice of hardware H.264 encoders. Adapter names
 * are mapped to an encoder by vendor, each candidate must pass a test open, and only the working
 * ones are marked available. Most tests feed HardwareInventory from FakeMachine, which scripts the
 * answers and records the probes, marks, log lines and report. The rest use the real machine or a
 * made-up PCI tree to check the sources underneath: adapter listing, the hypervisor bit and OpenCL
 * platforms.
 */
#include "broadcast/engine/hardware_inventory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "broadcast/encoder_schemas.h"
#include "broadcast/engine/h264_encoder.h"
#include "broadcast/gpu_detection.h"
#include "platform/sys/display_adapters.h"

namespace {

using bcast::HardwareInventory;
using bcast::HardwareSources;

// The callbacks made by Sources() hold a pointer to this object, so it must outlive the inventory
// and stay in place. In return, a test can change a field between two calls and the next call sees
// it.
struct FakeMachine {
    bool hypervisor = false;
    // No value means the listing itself failed; an empty list means it worked and found nothing.
    std::optional<std::vector<std::string>> adapters = std::vector<std::string>{};
    std::vector<std::string> openCl;
    std::set<std::string> working;  // encoders whose test open succeeds
    std::vector<std::string> probed;
    std::vector<std::string> marked;
    std::vector<std::string> log;
    std::ostringstream report;
    int inventories = 0;

    HardwareSources Sources() {
        HardwareSources sources;
        sources.hypervisorPresent = [this] { return hypervisor; };
        sources.adapterNames = [this](uint32_t* errorCode) {
            ++inventories;
            if (!adapters) *errorCode = 0x80070005;
            return adapters;
        };
        sources.openClPlatformNames = [this] { return openCl; };
        sources.osVersion = [] { return std::string("6.1"); };
        sources.probeEncoder = [this](const std::string& encoder) {
            // Failed attempts are recorded too, so probed shows what was tried and marked what was
            // accepted.
            probed.push_back(encoder);
            return working.count(encoder) > 0;
        };
        sources.markEncoderAvailable = [this](const std::string& encoder) { marked.push_back(encoder); };
        sources.log = [this](const std::string& line) { log.push_back(line); };
        sources.report = &report;
        return sources;
    }
};

// Upper and lower case do not matter ("firepro"), AMD cards are known by three different leading
// words, and an incomplete word such as "NVIDI" gives no encoder.
TEST(VendorEncoderFor, MapsByTheLeadingVendorWord) {
    EXPECT_EQ(bcast::VendorEncoderFor("NVIDIA GeForce GTX 1060"), "h264_nvenc");
    EXPECT_EQ(bcast::VendorEncoderFor("Intel(R) UHD Graphics 630"), "h264_qsv");
    EXPECT_EQ(bcast::VendorEncoderFor("AMD Radeon RX 580"), "h264_amf");
    EXPECT_EQ(bcast::VendorEncoderFor("Radeon Pro WX 7100"), "h264_amf");
    EXPECT_EQ(bcast::VendorEncoderFor("firepro W5100"), "h264_amf");
    EXPECT_EQ(bcast::VendorEncoderFor("Microsoft Basic Display Adapter"), "");
    EXPECT_EQ(bcast::VendorEncoderFor("Graphics by NVIDIA"), "");  // a prefix test, not a search
    EXPECT_EQ(bcast::VendorEncoderFor("NVIDI"), "");
}

TEST(MatchGpuVendors, OrdersByPreference) {
    std::vector<std::string> encoders;
    // Two cards of one vendor give two entries; duplicates are not merged.
    EXPECT_EQ(bcast::MatchGpuVendors({"NVIDIA A", "NVIDIA B"}, encoders), 0);
    EXPECT_EQ(encoders, (std::vector<std::string>{"h264_nvenc", "h264_nvenc"}));
    encoders.clear();
    // AMD comes before Intel although Intel was listed first, and the result 1 reflects AMD as the
    // best vendor found, where NVIDIA gave 0.
    EXPECT_EQ(bcast::MatchGpuVendors({"Intel UHD", "AMD Radeon"}, encoders), 1);
    EXPECT_EQ(encoders, (std::vector<std::string>{"h264_amf", "h264_qsv"}));
    encoders = {"kept"};
    // Without adapters the result is -1 and the caller's list stays as it was.
    EXPECT_EQ(bcast::MatchGpuVendors({}, encoders), -1);
    EXPECT_EQ(encoders, std::vector<std::string>{"kept"});
}

TEST(HardwareInventory, DetectionMarksWorkingAdaptersOnce) {
    FakeMachine machine;
    machine.adapters = std::vector<std::string>{"NVIDIA GeForce GTX 1060", "Intel(R) UHD Graphics 630",
                                                "Microsoft Basic Display Adapter", "FirePro W5100",
                                                "AMD Radeon RX 580"};
    machine.working = {"h264_nvenc", "h264_qsv", "h264_amf"};
    HardwareInventory inventory(machine.Sources());
    inventory.DetectGpuEncoders();
    // Four probes for five adapters: the Microsoft one maps to no encoder and is skipped, while
    // h264_amf is tried once for each AMD card.
    EXPECT_EQ(machine.probed, (std::vector<std::string>{"h264_nvenc", "h264_qsv", "h264_amf", "h264_amf"}));
    // FirePro passes its test encode but names neither "amd" nor "radeon": nothing is marked for it.
    EXPECT_EQ(machine.marked, (std::vector<std::string>{"h264_nvenc", "h264_qsv", "h264_amf"}));
    EXPECT_EQ(machine.log, (std::vector<std::string>{"Checking available GPUs",
                                                     "nVidia GPU found: NVIDIA GeForce GTX 1060",
                                                     "Intel GPU found: Intel(R) UHD Graphics 630",
                                                     "AMD GPU found: AMD Radeon RX 580"}));
    // The report lists every adapter, including those without an encoder, and names the first one
    // again in the header line.
    EXPECT_EQ(machine.report.str(),
              "version: 6.1\nvideo: NVIDIA GeForce GTX 1060\n"
              "Видео : NVIDIA GeForce GTX 1060\nВидео : Intel(R) UHD Graphics 630\n"
              "Видео : Microsoft Basic Display Adapter\nВидео : FirePro W5100\n"
              "Видео : AMD Radeon RX 580\n\n");

    // A second detection does nothing: no new log line, and still three marks.
    machine.log.clear();
    inventory.DetectGpuEncoders();
    EXPECT_TRUE(machine.log.empty());
    EXPECT_EQ(machine.marked.size(), 3u);
}

TEST(HardwareInventory, IntelIsTestedBeforeNvidiaAndFailedProbesDropAdapters) {
    FakeMachine machine;
    // The first name contains both vendor words. It counts as Intel and passes its probe; the
    // Quadro needs h264_nvenc, which does not open here, so it is left out.
    machine.adapters = std::vector<std::string>{"Intel card with NVIDIA inside", "NVIDIA Quadro"};
    machine.working = {"h264_qsv"};
    HardwareInventory inventory(machine.Sources());
    inventory.DetectGpuEncoders();
    EXPECT_EQ(machine.marked, std::vector<std::string>{"h264_qsv"});
}

TEST(HardwareInventory, VirtualMachineMarksNothing) {
    FakeMachine machine;
    machine.hypervisor = true;
    machine.adapters = std::vector<std::string>{"NVIDIA GeForce"};
    machine.working = {"h264_nvenc"};
    HardwareInventory inventory(machine.Sources());
    inventory.DetectGpuEncoders();
    EXPECT_EQ(machine.log, std::vector<std::string>{"GPU detection disabled on virtual machine"});
    EXPECT_TRUE(machine.marked.empty());
    // The hypervisor check comes first, so the adapters are not even listed.
    EXPECT_EQ(machine.inventories, 0);
    // The restream path does not ask the processor and still probes.
    std::vector<std::string> names;
    inventory.GetVideoControllerNames(names);
    EXPECT_EQ(names, std::vector<std::string>{"NVIDIA GeForce"});
}

TEST(HardwareInventory, InventoryRunsUntilItSucceedsThenOnlyProbes) {
    FakeMachine machine;
    // The first listing fails. The caller's list stays empty, and the report gets the error code
    // in place of adapter names.
    machine.adapters = std::nullopt;
    HardwareInventory inventory(machine.Sources());
    std::vector<std::string> names;
    inventory.GetVideoControllerNames(names);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(machine.report.str(), "version: 6.1\nCould not connect. Error code = 0x80070005\n");

    machine.adapters = std::vector<std::string>{"AMD Radeon", "NVIDIA X"};
    machine.working = {"h264_amf"};
    // Names are appended, so an entry already in the list survives. "NVIDIA X" is absent because
    // its probe fails.
    names = {"earlier"};
    inventory.GetVideoControllerNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"earlier", "AMD Radeon"}));
    inventory.GetVideoControllerNames(names);
    // One failed and one successful listing. The third call reuses the stored names but probes
    // them again.
    EXPECT_EQ(machine.inventories, 2);
    EXPECT_EQ(machine.probed.size(), 4u);  // two adapters, two calls after the inventory
}

TEST(HardwareInventory, OpenClPlatformsStandInWhenTheBusListsNoAdapter) {
    FakeMachine machine;
    machine.openCl = {"NVIDIA CUDA", "Portable Computing Language"};
    machine.working = {"h264_nvenc"};
    HardwareInventory inventory(machine.Sources());
    std::vector<std::string> names;
    inventory.GetVideoControllerNames(names);
    EXPECT_EQ(names, std::vector<std::string>{"NVIDIA CUDA"});
    // Both platforms are stored as adapters, though only the one with a working encoder was
    // returned above.
    EXPECT_EQ(inventory.AdapterNames().size(), 2u);
}

TEST(HardwareInventory, ThisMachineKeepsSoftwareEncoding) {
    // Real adapters and real test encodes; only the hypervisor check is bypassed so that the
    // probes run. Here NVENC and Quick Sync fail to open and AMF is not in the codec library.
    FakeMachine machine;
    HardwareSources sources = bcast::SystemHardwareSources();
    sources.hypervisorPresent = [] { return false; };
    sources.adapterNames = [](uint32_t*) {
        return std::optional<std::vector<std::string>>(
            std::vector<std::string>{"NVIDIA Test", "Intel Test", "AMD Test"});
    };
    sources.markEncoderAvailable = [&](const std::string& encoder) { machine.marked.push_back(encoder); };
    sources.log = [&](const std::string& line) { machine.log.push_back(line); };
    sources.report = &machine.report;
    // With a real GPU device the test opens could succeed, and the expectations below would not
    // hold.
    if (std::filesystem::exists("/dev/nvidiactl") || std::filesystem::exists("/dev/dri"))
        GTEST_SKIP() << "this machine has a GPU device";
    HardwareInventory inventory(sources);
    inventory.DetectGpuEncoders();
    EXPECT_TRUE(machine.marked.empty());
    EXPECT_EQ(machine.log, std::vector<std::string>{"Checking available GPUs"});
    // Shows that a probe can succeed at all, so the empty list above is not just the result of a
    // probe that always fails.
    EXPECT_TRUE(bcast::ProbeEncoder("libx264"));
}

TEST(DisplayAdapters, ReadsDisplayDevicesFromThePciTree) {
    const auto root = std::filesystem::path(testing::TempDir()) / "kv_pci";
    // The temporary folder can outlast a run, so leftovers are removed before the tree is built.
    std::filesystem::remove_all(root);
    // Writes one device folder with the three one-line files the listing reads.
    auto device = [&](const char* slot, const char* pciClass, const char* vendor, const char* id) {
        const auto folder = root / "devices" / slot;
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "class") << pciClass << "\n";
        std::ofstream(folder / "vendor") << vendor << "\n";
        std::ofstream(folder / "device") << id << "\n";
    };
    // Class codes beginning with 0x03 are display devices whatever the next digits are: 0300, 0302
    // and 0380 all count, and 0403 does not.
    device("0000:00:02.0", "0x030000", "0x8086", "0x3e92");
    device("0000:00:1f.3", "0x040300", "0x8086", "0xa348");  // audio: not a display
    device("0000:01:00.0", "0x030200", "0x10de", "0x1c03");
    device("0000:02:00.0", "0x038000", "0x1002", "0x67df");
    // Covers three naming cases: NVIDIA has vendor and device entries, AMD only the vendor, and
    // Intel neither. Where the device is not listed, its hexadecimal id becomes part of the name.
    std::ofstream(root / "pci.ids") << "# ids\n10de  NVIDIA Corporation\n\t1c03  GP106 [GeForce GTX 1060 6GB]\n"
                                       "1002  Advanced Micro Devices, Inc. [AMD/ATI]\n";
    platform::sys::PciPaths paths{root / "devices", {root / "pci.ids"}};
    auto adapters = platform::sys::ListDisplayAdapters(paths);
    ASSERT_TRUE(adapters.has_value());
    ASSERT_EQ(adapters->size(), 3u);
    EXPECT_EQ((*adapters)[0].name, "Intel Device 3e92");
    EXPECT_EQ((*adapters)[1].name, "NVIDIA GP106 [GeForce GTX 1060 6GB]");
    EXPECT_EQ((*adapters)[2].name, "AMD Device 67df");
    // Ties the two halves together: a listed name must begin with the vendor word, because the
    // encoder is chosen by prefix.
    EXPECT_EQ(bcast::VendorEncoderFor((*adapters)[1].name), "h264_nvenc");

    uint32_t code = 0;
    // A folder that cannot be read gives no value and an error code, which is different from an
    // empty list.
    EXPECT_FALSE(platform::sys::ListDisplayAdapters({root / "missing", {}}, &code).has_value());
    EXPECT_EQ(code, 0x80070002u);
    // The real bus is readable here.
    EXPECT_TRUE(platform::sys::ListDisplayAdapters().has_value());
}

}  // namespace

namespace {

TEST(DetectGpuEncoders, ThisMachineOffersOnlySoftwareEncoding) {
    // Whatever the detection finds here (a virtual machine, or adapters whose hardware encoder
    // does not open), the automatic choice stays with the software encoder.
    if (std::filesystem::exists("/dev/nvidiactl") || std::filesystem::exists("/dev/dri"))
        GTEST_SKIP() << "this machine has a GPU device";
    DetectGpuEncoders();
    // Called twice on purpose: a repeated detection must not change what is available.
    DetectGpuEncoders();
    // The comparison works both ways: libx264 has to be available, and every other encoder has to
    // be unavailable.
    for (const EncoderInfo& schema : VideoEncoderSchemas())
        EXPECT_EQ(static_cast<bool>(schema.available), schema.codecName == "libx264") << schema.codecName;
}

}  // namespace

#include <fstream>

#include "platform/sys/cpu_id.h"
#include "platform/sys/opencl_platforms.h"

namespace {

TEST(CpuId, HypervisorBitAgreesWithTheKernel) {
#if defined(__x86_64__) || defined(__i386__)
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    bool flagged = false;
    while (std::getline(cpuinfo, line))
        if (line.rfind("flags", 0) == 0) {
            // The spaces make it a whole-word match, and the one added at the end lets the flag
            // also be found as the last word of the line.
            flagged = (line + " ").find(" hypervisor ") != std::string::npos;
            // The first flags line is enough; the file repeats it for each processor.
            break;
        }
    EXPECT_EQ(platform::sys::HypervisorPresent(), flagged);
#else
    // On other processors the answer is expected to be false.
    EXPECT_FALSE(platform::sys::HypervisorPresent());
#endif
}

TEST(OpenClPlatforms, AnswersWithOrWithoutALoader) {
    // Without a list to fill, the call reports that by its own code instead of writing anywhere.
    EXPECT_EQ(platform::sys::GetOpenClPlatforms(nullptr), platform::sys::kOpenClNoList);
    std::vector<platform::sys::OpenClPlatformId> ids;
    const int32_t result = platform::sys::GetOpenClPlatforms(&ids);
    // Both outcomes are valid, since a machine may have no OpenCL loader. A failure must leave the
    // list empty, and after a success each id must have a name.
    if (result != 0) {
        EXPECT_TRUE(ids.empty());
    } else {
        for (auto id : ids) EXPECT_FALSE(platform::sys::GetOpenClPlatformName(id).empty());
    }
}

}  // namespace
