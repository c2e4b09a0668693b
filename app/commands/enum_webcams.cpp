// The webcams the user can add, from the process-wide webcam list.
#include <cstring>

#include "app/app.h"
#include "base/collection.h"
#include "base/logfile.h"
#include "video/compositor/video_context.h"
#include "video/sources/webcam_list.h"

namespace kestrava {

namespace {

// This system's own virtual camera is never offered as a webcam.
constexpr char kProductName[] = "Kestrava";

}  // namespace

// The list is rebuilt from scratch on each call, and it stays empty when there is no active
// capture context or no webcam list.
void CApp::EnumWebcams(std::vector<WebcamInfo>& list) {
    list.clear();
    // Read once here and cleared at the very end, so one whole enumeration is logged; if an
    // exception ends it early, the next call logs again.
    const bool log = webcamsFirstCall_;
    if (log) g_logfile.PrintW("Enumerating webcams");
    vcapture::ICaptureContext* context = GetActiveCaptureContext();
    vcapture::IWebcams* webcams = context ? context->refreshWebcams() : nullptr;
    const int32_t count = webcams ? webcams->size() : 0;
    for (int32_t index = 0; index < count; ++index) {
        vcapture::IWebcam* webcam = webcams->at(index);
        const char* name = webcam->getName();
        // The match may be anywhere in the name, so "Kestrava Camera 2" is skipped too. An empty
        // name passes and is listed as "[no name]".
        if (!name || std::strstr(name, kProductName)) continue;
        WebcamInfo info;
        info.name = *name ? name : "[no name]";
        info.deviceId = webcam->getId();
        info.devicePath = webcam->getPath();
        info.width = 0;
        info.height = 0;
        info.frameRate = 0.0f;
        if (log) g_logfile.PrintW("  %s: %s {%s}", info.deviceId.c_str(), info.name.c_str(), info.devicePath.c_str());
        for (const vcapture::CCapability* capability : capture::CollectionRange(*webcam->getCapabilities()))
            info.capabilities.push_back(
                {capability->getSize()->width, capability->getSize()->height, capability->getFrameRate()});
        // A webcam without capabilities is left out. The move happens in this branch alone, so the
        // name is still intact for the log line below.
        if (!info.capabilities.empty())
            list.push_back(std::move(info));
        else if (log)
            g_logfile.PrintW("Failed to enumerate webcam capabilities: \"%s\"", info.name.c_str());
    }
    if (count == 0 && log) g_logfile.PrintW("No webcams found");
    webcamsFirstCall_ = false;
}

}  // namespace kestrava
