/*
 * Joins a file name to the user data folder; without a folder, the relative name resolves against
 * the working directory.
 */
#include "project/data_folder.h"

#include <string>

#include "base/app_folders.h"

namespace kestrava {

std::filesystem::path UserDataFile(std::string_view name) {
    const std::string folder = GetUserDataFolder();
    return folder.empty() ? std::filesystem::path(name) : std::filesystem::path(folder) / name;
}

}  // namespace kestrava
