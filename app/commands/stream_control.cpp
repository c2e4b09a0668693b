// Turning the project's channels into streams: the broadcaster made with the composed picture's
// format (or the one a recording already runs on), one target per channel flattened from its
// preset, the active ones started on the stream-starter thread, which holds the streams lock for
// its whole run and ends early when asked to stop.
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
    // The canvas gives the size and the channels' presets the rate, when there are any.
    StreamFormat format = bcast::DefaultStreamerFormat();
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
    // A new broadcaster holds no stream yet, whatever a channel kept from an earlier one.
    for (StreamChannel& channel : project_.channels) channel.streamIndex = -1;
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
    if (!starterIdle_.IsSet()) return false;
    // The previous starter has ended (it set the event last): free its slot.
    streamStarter_.Join(1000);
    starterIdle_.Reset();
    const bool started = streamStarter_.Start("StreamStarter", [this](const platform::sys::StopToken& stop) {
        StartActiveStreams(stop);
        starterIdle_.Set();
    });
    if (!started) {
        starterIdle_.Set();
        platform::ui::MessageBox(platform::ui::kNoWindow,
                                 "Can't create stream starter thread.\n\nComputer resources might be very low. Try "
                                 "restarting your computer.",
                                 "Kestrava", platform::ui::MB_OK | platform::ui::MB_ICONERROR);
        return false;
    }
    return true;
}

void CApp::QueueStreamUsage(const StreamChannel& channel) {
    const ServiceInfo* service = FindServiceInfo(channel.serviceIndex);
    if (!service) return;
    // Only scheme://host[:port] of a custom address is reported: its path carries the key.
    const std::string label = StreamUsageLabel(*service, channel.url);
    QueueAnalyticsEvent("stream", service->displayName, label.empty() ? nullptr : label.c_str());
}

bool CApp::AddChannelStream(StreamChannel& channel) {
    // The preset is read under its lock, from the lookup to its flattening.
    CAutoLock presets(StreamPresetLock());
    const StreamPreset* preset = channel.FindPreset();
    if (!preset) {
        g_logfile.PrintW("Couldn't start stream %s: preset is NULL", channel.displayName.c_str());
        return false;
    }
    if (channel.active) QueueStreamUsage(channel);
    const std::string url = JoinStreamUrl(channel.url, channel.streamKey);
    if (url.empty()) {
        ShowBoxWithoutWaiting(
            "You must provide a stream URL to start streaming.\r\nSelect \"Stream Settings\" and provide stream "
            "parameters.",
            "Kestrava: cannot start streaming", platform::ui::MB_OK | platform::ui::MB_ICONWARNING);
        return false;
    }
    StreamSettings settings;
    std::vector<std::string> lines;
    ApplyPresetToStreamSettings(*preset, settings, lines);
    settings.url = url;
    if (const std::string problem = bcast::IngestUrlProblem(url); !problem.empty()) {
        RefuseChannelStream(channel, settings, problem);
        return false;
    }
    const std::string sample = SampleCommandLine(settings, lines, bcast::MaskStreamUrl(url));
    g_logfile.PrintW("[%s] Sample ffmpeg command line: \"%s\"", channel.displayName.c_str(), sample.c_str());
    channel.streamIndex = streamer_->AddStream(settings, channel.active ? uint32_t{kTargetStarted} : 0u);
    return true;
}

void CApp::StartActiveStreams(const platform::sys::StopToken& stop) {
    CAutoLock lock(streamsLock_);
    if (stop.StopRequested()) return;
    // A broadcaster that exists already (the recorder's) takes the channels too: its streaming
    // period, and the recording in it, go on undisturbed.
    CreateStreamer();
    if (!streamer_ || !streamer_->IsReady()) return;
    DetectGpuEncoders();
    std::vector<int32_t> toStart;
    for (StreamChannel& channel : project_.channels) {
        if (stop.StopRequested()) return;
        const bool hasStream = channel.streamIndex >= 0 && channel.streamIndex < streamer_->GetStreamCount();
        if (!hasStream && !AddChannelStream(channel)) continue;
        if (channel.active && streamer_->GetStreamId(channel.streamIndex, nullptr) == kNoEngineOutput &&
            !RefusesStreamAddress(channel)) {
            // Usage of a stream added now was counted as it was added.
            if (hasStream) QueueStreamUsage(channel);
            toStart.push_back(channel.streamIndex);
        }
    }
    for (const int32_t index : toStart) {
        if (stop.StopRequested()) return;
        streamer_->StartStream(index);
    }
}

}  // namespace kestrava
