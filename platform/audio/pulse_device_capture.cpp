#include "platform/audio/pulse_device_capture.h"

#include <algorithm>
#include <string>

namespace platform::audio {

namespace {

struct SourceFormat {
    PulseConnection* connection;
    bool found = false;
    std::string name;
    pa_sample_spec samples{};
};

void OnSourceInfo(pa_context*, const pa_source_info* info, int eol, void* user) {
    auto* format = static_cast<SourceFormat*>(user);
    if (!eol && info) {
        format->found = true;
        format->name = info->name;
        format->samples = info->sample_spec;
    }
    if (eol || !info) format->connection->Signal();
}

uint32_t BytesFor(uint32_t ms, const pa_sample_spec& samples) {
    return static_cast<uint32_t>(
        std::max<size_t>(pa_usec_to_bytes(uint64_t{ms} * 1000, &samples), pa_frame_size(&samples)));
}

}  // namespace

bool PulseDeviceCapture::Open(const std::string& source, uint32_t readPeriodMs, uint32_t backlogMs) {
    if (!connection_.Connect("Kestrava capture")) return false;
    PulseConnection::Lock lock(connection_);
    const char* name = source.empty() ? "@DEFAULT_SOURCE@" : source.c_str();
    SourceFormat device{&connection_};
    connection_.Await(pa_context_get_source_info_by_name(connection_.Context(), name, OnSourceInfo, &device));
    if (!device.found) return false;
    // The device's own rate, so the server does not resample; any layout other than stereo is
    // mixed down by the server, which knows the device's channel map. Float, so the mix-down
    // reaches the reader unrounded; the reader converts to 16 bits once.
    pa_sample_spec samples{PA_SAMPLE_FLOAT32LE, device.samples.rate, 2};
    if (!pa_sample_spec_valid(&samples)) return false;
    pa_channel_map stereo;
    pa_channel_map_init_stereo(&stereo);
    stream_ = pa_stream_new(connection_.Context(), "Kestrava system sound", &samples, &stereo);
    if (!stream_) return false;
    pa_buffer_attr attr{};
    attr.maxlength = BytesFor(backlogMs, samples);
    attr.fragsize = BytesFor(readPeriodMs, samples);
    attr.tlength = attr.prebuf = attr.minreq = static_cast<uint32_t>(-1);
    // The device found above, by its own name. Nor may the server move the stream to another
    // device when this one goes away (it would pick the default input, a microphone): the stream
    // ends, and its reader learns of it.
    if (pa_stream_connect_record(stream_, device.name.c_str(), &attr,
                                 static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE)) < 0)
        return false;
    if (!connection_.AwaitReady(stream_)) return false;
    const pa_sample_spec* actual = pa_stream_get_sample_spec(stream_);
    format_ = {actual->channels, static_cast<int>(actual->rate)};
    return true;
}

PulseDeviceCapture::~PulseDeviceCapture() {
    if (!stream_) return;
    PulseConnection::Lock lock(connection_);
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
}

bool PulseDeviceCapture::Read(std::vector<uint8_t>& out) {
    PulseConnection::Lock lock(connection_);
    if (pa_stream_get_state(stream_) != PA_STREAM_READY) return false;
    for (;;) {
        const void* data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(stream_, &data, &bytes) < 0) return false;
        if (bytes == 0) return true;
        // A hole (sound the server lost) is skipped: only recorded sound is handed on.
        if (data) out.insert(out.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + bytes);
        pa_stream_drop(stream_);
    }
}

}  // namespace platform::audio
