#pragma once
// A downloaded update as the updater hands it to the main window (WM_UPDATE_DOWNLOADED carries
// its address): filled before posting and kept by the updater for the rest of the run.
#include <filesystem>
#include <string>

struct UpdateInfo {
    std::filesystem::path installerPath;
    std::string version;  // "1.2.3"
};
