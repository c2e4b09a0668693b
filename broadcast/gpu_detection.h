#pragma once
// Which hardware H.264 encoders work on this computer.

// Marks the working hardware encoders available in VideoEncoderSchemas(), once per process;
// later calls return at once, and concurrent callers wait for the first. The adapter inventory
// and the test encodes are not built yet, so this marks nothing: only the software encoders are
// offered, which is also the outcome on a computer without a usable hardware encoder.
void DetectGpuEncoders();
