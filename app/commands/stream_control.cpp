// Turning the project's channels into streams: the broadcaster made with the composed picture's
// format, one target per channel flattened from its preset, all started on the stream-starter
// thread, which holds the streams lock for its whole run.
#include <memory>

#include "app/app.h"
#include "app/commands/stream_settings.h"
#include "app/streamer_link.h"
#include "base/logfile.h"
#include "broadcast/ff_streamer.h"
#include "broadcast/gpu_detection.h"
#include "broadcast/ingest_url.h"
#include "broadcast/preset_store.h"
#include "broadcast/service_catalogue.h"
#include "broadcast/url_mask.h"
#include "platform/ui/message_box.h"
#include "video/compositor/video_context.h"

namespace kestrava {

namespace {

// The starter holds the streams lock, which the UI thread may wait for: its boxes must not wait.
void ShowBoxWithoutWaiting(const char* text, const char* caption, uint32_t type) {
    platform::ui::GetMessageBox().ShowAsync(platform::ui::kNoWindow, text, caption, type);
}

}  // namespace

void CApp::InstallStreamer(std::shared_ptr<bcast::IStreamer> streamer) {
    streamer_ = std::move(streamer);
    if (!streamer_) return;
    auto link = std::make_shared<StreamerLink>(streamer_);
    handoff_.InstallStreamer(link);
    GetAudioRoutes().SetBroadcaster(link);
    streams_ = link;
}

void CApp::CreateStreamer() {
    if (streamer_) return;
    StreamFormat format;
    format.width = 1280;
    format.height = 720;
    if (vcapture::ICaptureContext* context = project_.GetActiveScene() ? GetActiveCaptureContext() : nullptr) {
        if (vcapture::CMMFCanvas* canvas = context->getCanvas()) {
            const vcapture::CanvasSize size = canvas->getSize();
            format.width = size.width;
            format.height = size.height;
        }
    }
    const bool restream = (options_.flags & CAppOptions::kRestream) != 0;
    StreamSettings restreamSettings;
    std::vector<std::string> lines;
    {
        // Presets are read under their lock; the engine is called after it is left.
        CAutoLock presets(StreamPresetLock());
        const float rate = StreamerFrameRate(project_.channels, [](const StreamChannel& c) { return c.FindPreset(); });
        SetFrameRate(format.frameRateNum, format.frameRateDen, rate);
        if (restream) ApplyPresetToStreamSettings(GetRestreamPreset(), restreamSettings, lines);
    }
    format.channels = 2;
    format.bitsPerSample = 16;
    format.sampleRate = 44100;
    bcast::StreamerSetup setup;
    setup.clock = &clock_;
    setup.lastFrameStamp = &handoff_.LatestStamp();
    setup.format = format;
    std::shared_ptr<bcast::IStreamer> streamer =
        services_.createStreamer ? services_.createStreamer(setup) : std::make_shared<bcast::CFFStreamer>(setup);
    if (!streamer) return;
    streamer->SetStatusCallback(&CApp::OnStreamerStatus, this);
    streamer->SetUserValue(0);

    if (!restream) {
        streamer->SetRestreamMode(false);
        streamer->SetFormat(format, nullptr);
    } else {
        g_logfile.PrintW("%s", RestreamSummary(restreamSettings, lines).c_str());
        streamer->SetRestreamMode(true);
        streamer->SetFormat(format, &restreamSettings);
    }
    // Reachable from the canvas and mixer threads only now, with both clock stamps set.
    InstallStreamer(std::move(streamer));
}

bool CApp::StartStreams() {
    int32_t startable = 0;
    for (const StreamChannel& channel : project_.channels)
        if (channel.active && !channel.url.empty()) ++startable;
    if (startable == 0) {
        platform::ui::MessageBox(platform::ui::kNoWindow, "No active streams found. Nothing to do.", "Kestrava",
                                 platform::ui::MB_OK | platform::ui::MB_ICONWARNING);
        return false;
    }
    if (streamStarterRunning_) return false;
    // The previous starter has ended (it cleared the flag last): free its slot.
    streamStarter_.Join(1000);
    streamStarterRunning_ = true;
    const bool started = streamStarter_.Start("StreamStarter", [this](const platform::sys::StopToken&) {
        StartActiveStreams();
        streamStarterRunning_ = false;
    });
    if (!started) {
        streamStarterRunning_ = false;
        platform::ui::MessageBox(platform::ui::kNoWindow,
                                 "Can't create stream starter thread.\n\nComputer resources might be very low. Try "
                                 "restarting your computer.",
                                 "Kestrava", platform::ui::MB_OK | platform::ui::MB_ICONERROR);
        return false;
    }
    return true;
}

void CApp::StartActiveStreams() {
    CAutoLock lock(streamsLock_);
    if (streamer_) return;
    CreateStreamer();
    if (!streamer_ || !streamer_->IsReady()) return;
    DetectGpuEncoders();
    for (StreamChannel& channel : project_.channels) {
        // The preset is read under its lock, from the lookup to its flattening.
        CAutoLock presets(StreamPresetLock());
        const StreamPreset* preset = channel.FindPreset();
        if (!preset) {
            g_logfile.PrintW("Couldn't start stream %s: preset is NULL", channel.displayName.c_str());
            continue;
        }
        if (const ServiceInfo* service = channel.active ? FindServiceInfo(channel.serviceIndex) : nullptr) {
            // Only scheme://host[:port] of a custom address is reported: its path carries the key.
            const std::string label = StreamUsageLabel(*service, channel.url);
            QueueAnalyticsEvent("stream", service->displayName, label.empty() ? nullptr : label.c_str());
        }
        const std::string url = JoinStreamUrl(channel.url, channel.streamKey);
        if (url.empty()) {
            ShowBoxWithoutWaiting(
                "You must provide a stream URL to start streaming.\r\nSelect \"Stream Settings\" and provide stream "
                "parameters.",
                "Kestrava: cannot start streaming", platform::ui::MB_OK | platform::ui::MB_ICONWARNING);
            continue;
        }
        StreamSettings settings;
        std::vector<std::string> lines;
        ApplyPresetToStreamSettings(*preset, settings, lines);
        settings.url = url;
        if (const std::string problem = bcast::IngestUrlProblem(url); !problem.empty()) {
            RefuseChannelStream(channel, settings, problem);
            continue;
        }
        const std::string sample = SampleCommandLine(settings, lines, bcast::MaskStreamUrl(url));
        g_logfile.PrintW("[%s] Sample ffmpeg command line: \"%s\"", channel.displayName.c_str(), sample.c_str());
        channel.streamIndex = streamer_->AddStream(settings, channel.active ? uint32_t{kTargetStarted} : 0u);
    }
    streamer_->StartAllStreams();
}

}  // namespace kestrava
