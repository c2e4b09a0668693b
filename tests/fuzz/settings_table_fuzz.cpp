// "res/settings.tsv" as a packager or user may have changed it: the table reader, then the
// addresses checked from it and the look-ups the program makes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/address_settings.h"
#include "base/app_settings.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kvfuzz::UseScratchHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto file = kvfuzz::WriteScratchFile("settings.tsv", data, size);
    LoadAppSettings(file);
    for (const char* name : {"site", "ipcam_address_cue", "browser_address_cue", ""}) GetAppSetting(name);
    std::vector<std::string> errors;
    AddressSettingsFrom(ParseAppSettings(std::string(reinterpret_cast<const char*>(data), size)), errors);
    return 0;
}
