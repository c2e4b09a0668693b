/*
 * Answers the audio backend's calls with PulseAudio objects. Listing opens a connection for that
 * one call, gathers the sources on its loop thread and waits until the list ends. The open calls
 * each build a stream object and hand it out only after its Open succeeded; a failed one is
 * destroyed there and the caller gets null.
 */
#include "platform/audio/pulse_backend.h"

#include "platform/audio/pulse_capture.h"
#include "platform/audio/pulse_connection.h"
#include "platform/audio/pulse_device_capture.h"
#include "platform/audio/pulse_playback.h"

namespace platform::audio {

namespace {

struct SourceList {
    PulseConnection* connection;
    std::vector<CaptureDevice> devices;
};

// Runs on the loop thread for each source, then a last time with eol set (negative on an error)
// and no info. That last call wakes ListCaptureDevices, so an error ends its wait too.
void OnSource(pa_context*, const pa_source_info* info, int eol, void* user) {
    auto* list = static_cast<SourceList*>(user);
    if (eol || !info) {
        list->connection->Signal();
        return;
    }
    // A monitor's description is the server's own ("Monitor of <its sink>").
    const bool monitor = info->monitor_of_sink != PA_INVALID_INDEX && info->monitor_of_sink_name;
    list->devices.push_back({info->description ? info->description : info->name, info->name,
                             monitor ? info->monitor_of_sink_name : ""});
}

}  // namespace

std::vector<CaptureDevice> PulseBackend::ListCaptureDevices() {
    PulseConnection connection;
    if (!connection.Connect("Kestrava devices")) return {};
    SourceList list{&connection, {}};
    // Declared after the connection so that it unlocks first: the connection's destructor joins
    // the loop thread, which must not happen with the loop locked.
    PulseConnection::Lock lock(connection);
    connection.Await(pa_context_get_source_info_list(connection.Context(), OnSource, &list));
    return std::move(list.devices);
}

std::unique_ptr<ICaptureStream> PulseBackend::OpenCapture(const std::string& source, size_t chunkBytes,
                                                          size_t chunkCount, CaptureCallback callback) {
    auto capture = std::make_unique<PulseCapture>(chunkBytes, std::move(callback));
    if (!capture->Open(source, chunkCount)) return nullptr;
    return capture;
}

std::unique_ptr<IDeviceCapture> PulseBackend::OpenDeviceCapture(const std::string& source, uint32_t readPeriodMs,
                                                                uint32_t backlogMs) {
    auto capture = std::make_unique<PulseDeviceCapture>();
    if (!capture->Open(source, readPeriodMs, backlogMs)) return nullptr;
    return capture;
}

std::unique_ptr<IPlaybackStream> PulseBackend::OpenPlayback() {
    auto playback = std::make_unique<PulsePlayback>();
    if (!playback->Open()) return nullptr;
    return playback;
}

}  // namespace platform::audio
