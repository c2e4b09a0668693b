#pragma once
// The names of the OpenCL platforms, read through the system's OpenCL loader
// ("libOpenCL.so.1"), bound on first use. Without the loader there are no platforms.
#include <cstdint>
#include <string>
#include <vector>

namespace platform::sys {

using OpenClPlatformId = void*;

inline constexpr int32_t kOpenClInvalidValue = -30;
inline constexpr int32_t kOpenClPlatformNotFound = -1001;
inline constexpr int32_t kOpenClNoList = -50;

// Fills ids with every platform id; 0, or the OpenCL error code (the loader missing reads as
// "platform not found"), or kOpenClNoList when ids is null.
int32_t GetOpenClPlatforms(std::vector<OpenClPlatformId>* ids);
// The platform's name; empty when it cannot be read.
std::string GetOpenClPlatformName(OpenClPlatformId id);

}  // namespace platform::sys
