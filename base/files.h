#pragma once
#include <filesystem>
#include <string_view>

// Writes the embedded resource (name, type) to the file, replacing it. False when the resource
// is missing or empty, or the file cannot be written.
bool SaveResourceToFile(std::string_view name, std::string_view type, const std::filesystem::path& file);

// Creates the folder and every missing parent. Throws CKVExcept when a file stands in the way
// or a folder cannot be created.
void CreateDirectoryTree(const std::filesystem::path& folder);
