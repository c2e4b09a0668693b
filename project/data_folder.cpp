#include "project/data_folder.h"

#include "platform/sys/folders.h"

namespace kestrava {

std::filesystem::path UserDataFile(std::string_view name) {
    const std::filesystem::path folder = platform::sys::UserDataFolder();
    return folder.empty() ? std::filesystem::path(name) : folder / name;
}

}  // namespace kestrava
