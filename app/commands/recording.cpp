// Recording the composed picture and the mixed sound into an MP4 file through the broadcaster's
// file recorder, and stopping every broadcast at once. Both share the broadcaster with the stream
// starter and the stream events, under the streams lock.
#include <string>

#include "app/app.h"
#include "app/commands/output_files.h"
#include "app/commands/recording_settings.h"
#include "base/protocol/private_messages.h"
#include "broadcast/gpu_detection.h"
#include "broadcast/streamer.h"
#include "video/compositor/canvas.h"
#include "video/compositor/video_context.h"

namespace kestrava {

void CApp::SetRecording(bool start) {
    CAutoLock lock(streamsLock_);
    const std::string folder = GetRecordingFolder();
    if (services_.isControlHeld && services_.isControlHeld()) {
        OpenOutputFolder(folder);
        return;
    }
    CreateStreamer();
    const bool recording = IsRecording();
    if (!start) {
        if (recording && streamer_) streamer_->StopFileRecorder();
        return;
    }
    if (recording || !streamer_) return;
    DetectGpuEncoders();
    int32_t width = 1280;
    int32_t height = 720;
    vcapture::ICaptureContext* context = project_.GetActiveScene() ? GetActiveCaptureContext() : nullptr;
    if (vcapture::CMMFCanvas* canvas = context ? context->getCanvas() : nullptr) {
        width = canvas->getSize().width;
        height = canvas->getSize().height;
    }
    const std::string path = folder + "/" + LocalTimeDigits() + ".mp4";
    const auto& audio = AudioEncoderSchemas();
    streamer_->StartFileRecorder(RecordingSettings(path, width, height, RecordingVideoEncoder(VideoEncoderSchemas()),
                                                   audio.empty() ? std::string() : audio.front().codecName));
}

bool CApp::IsRecording() {
    CAutoLock lock(streamsLock_);
    return streamer_ && streamer_->IsRecording();
}

void CApp::StopAllStreams() {
    CAutoLock lock(streamsLock_);
    if (!streamer_) return;
    // A stream waiting to restart is closed for good, and its channel shown closed.
    for (int32_t index = 0; index < streamer_->GetStreamCount(); ++index) {
        if (streamer_->GetStreamState(index, nullptr, 0) != kStreamRestartPending) continue;
        streamer_->SetStreamState(index, kStreamClosed, nullptr);
        PostToMainWindow(ui::WM_STREAM_STATE, index, ChannelState::kClosed);
    }
    streamer_->StopAllStreams();
    // Streams that waited to restart have no output whose end would end the broadcaster.
    EndStreamerWhenIdle();
}

}  // namespace kestrava
