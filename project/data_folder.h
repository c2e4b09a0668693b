#pragma once
#include <filesystem>
#include <string_view>

namespace kestrava {

// A file of the per-user data folder; the bare file name when that folder cannot be had.
std::filesystem::path UserDataFile(std::string_view name);

}  // namespace kestrava
