#pragma once
// What the fuzz targets share: a scratch home of their own (so the program's data and config
// folders, its log and its key file never touch the user's), and the input as a file for
// parsers that read from a path.
#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace kvfuzz {

// Points HOME and the XDG data and config folders at a fresh folder, removed at exit. Call it
// first, from LLVMFuzzerInitialize.
const std::filesystem::path& UseScratchHome();
// Writes the input to `file` (relative to the scratch home, or absolute) and returns its path.
std::filesystem::path WriteScratchFile(const std::filesystem::path& file, const uint8_t* data, size_t size);

}  // namespace kvfuzz
