#pragma once
// System result codes in the "0x%08X" form of the messages: errno mapped to the 0x8007xxxx family.
#include <cstdint>

namespace platform::sys {

inline constexpr uint32_t kResultFail = 0x80004005u;

uint32_t ResultFromErrno(int error);

}  // namespace platform::sys
