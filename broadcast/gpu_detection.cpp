/*
 * Passes the call on to the inventory shared by the process.
 */
#include "broadcast/gpu_detection.h"

#include "broadcast/engine/hardware_inventory.h"

void DetectGpuEncoders() { bcast::ProcessHardwareInventory().DetectGpuEncoders(); }
