#include "broadcast/gpu_detection.h"

#include <mutex>

void DetectGpuEncoders() {
    static std::once_flag detected;
    std::call_once(detected, [] {});
}
