#pragma once
// Why an output failed, in words a user can act on ("connection refused by 127.0.0.1:1935",
// "the disk holding /home/ann/Videos/Kestrava is full"). The mux thread notes the reason before
// it reports the output's error; the application takes it on the UI thread with that error
// event and shows it beside the engine's own text. Callable from any thread.
#include <cstdint>
#include <string>

namespace bcast {

// The reason for a failed open, header or write of a network output (`url`: RTMP(S), WebSocket,
// "tee:" slaves) from the FFmpeg error code.
std::string DescribeNetworkFailure(int averror, const std::string& url);
// The same for a file output (recordings).
std::string DescribeFileFailure(int averror, const std::string& path);

// Keeps the reason for output `id` until taken; only the latest few outputs' reasons are kept.
void NoteOutputFailure(int32_t id, std::string reason);
// The reason noted for the output, forgotten once taken; empty when there is none.
std::string TakeOutputFailure(int32_t id);

}  // namespace bcast
