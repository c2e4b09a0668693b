#include "brovix/page_sound.h"

#include <stdlib.h>

#include <charconv>
#include <cstdio>
#include <fstream>

namespace brovix {

namespace {

using platform::audio::kPageSinkPrefix;
constexpr size_t kBufferedPackets = 50;  // half a second of sound not yet taken

}  // namespace

std::string PageSinkName(pid_t pid, int32_t connectionId) {
    return kPageSinkPrefix + std::to_string(pid) + "_" + std::to_string(connectionId);
}

bool IsStalePageSink(const std::string& sinkName) {
    const std::string_view rest = std::string_view(sinkName).substr(sizeof(kPageSinkPrefix) - 1);
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    // Not a name we give: not ours to remove.
    if (error != std::errc() || pid <= 0 || end == rest.data() + rest.size() || *end != '_') return false;
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string program;
    return !std::getline(comm, program) || program != "brovix";
}

void DirectPageSoundTo(const std::string& sinkName) { setenv("PULSE_SINK", sinkName.c_str(), 1); }

bool PageSound::Start(const std::string& sinkName) {
    platform::audio::RemoveStaleNullSinks(kPageSinkPrefix, IsStalePageSink);
    std::string error;
    auto sink = platform::audio::NullSink::Load(
        sinkName, [this](bool playing) { Playing(playing); }, error);
    std::unique_ptr<platform::audio::ICaptureStream> capture;
    if (sink) {
        capture = platform::audio::Backend()->OpenCapture(
            sink->MonitorName(), kSoundPacketFrames * platform::audio::kBytesPerFrame, kBufferedPackets,
            [this](const uint8_t* bytes, size_t count) { Captured(bytes, count); });
        if (!capture) error = "its sink " + sinkName + " cannot be read";
    }
    if (!capture) std::fprintf(stderr, "brovix: the page stays silent: %s\n", error.c_str());
    std::lock_guard<std::mutex> guard(sinkLock_);
    // The process may have begun to end meanwhile: its final step has already passed the sink.
    if (ended_) return false;  // the sink goes with it
    sink_ = std::move(sink);
    capture_ = std::move(capture);
    return capture_ != nullptr;
}

void PageSound::End() {
    std::lock_guard<std::mutex> guard(sinkLock_);
    ended_ = true;
    // Chromium has ended first, so no stream of the page can move to a device as the sink goes.
    if (sink_) sink_->Unload();
}

void PageSound::SetListener(SoundListener* listener) {
    std::lock_guard<std::mutex> guard(lock_);
    listener_ = listener;
    if (listener_ && playing_) listener_->SoundStarted();
}

void PageSound::Playing(bool playing) {
    std::lock_guard<std::mutex> guard(lock_);
    playing_ = playing;
    if (!listener_) return;
    if (playing)
        listener_->SoundStarted();
    else
        listener_->SoundStopped();
}

void PageSound::Captured(const uint8_t* bytes, size_t count) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!playing_ || !listener_) return;
    listener_->SoundPacket(reinterpret_cast<const int16_t*>(bytes), int(count / platform::audio::kBytesPerFrame));
}

}  // namespace brovix
