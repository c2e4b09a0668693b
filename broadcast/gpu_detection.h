#pragma once
// Which hardware H.264 encoders work on this computer.

// Marks the working hardware encoders available in VideoEncoderSchemas(), once per process;
// later calls return at once, and concurrent callers wait for the first. The work is the
// process-wide hardware inventory's (broadcast/engine/hardware_inventory.h): no mark on a
// virtual machine, else the adapters whose encoder opens in a test encode.
void DetectGpuEncoders();
