/*
 * Builds the id-to-text maps of the monitors and windows on offer. Each request goes through a
 * replaceable reader, which by default opens an X connection for that one query, so no list is
 * cached here. For monitors the core is also asked for the scene's sources, and those already
 * captured drop out. GetFreeMonitor and ListMonitors work from that filtered map and so share its
 * id order.
 */
#include "view/dialogs/capture_targets.h"

#include <algorithm>

#include "base/protocol/codes.h"
#include "platform/x11/connection.h"
#include "view/mainwindow/core_requests.h"

namespace ui {

namespace x11 = platform::x11;

namespace {

std::vector<x11::MonitorInfo> ServerMonitors() {
    x11::Connection connection;
    return x11::ListMonitors(connection);
}

std::vector<x11::WindowFacts> ServerWindows() {
    x11::Connection connection;
    return x11::ListTopLevelWindows(connection);
}

// Handed out by reference so that SetMonitorReader can replace the one static reader.
MonitorReader& Monitors() {
    static MonitorReader reader = ServerMonitors;
    return reader;
}

WindowReader& Windows() {
    static WindowReader reader = ServerWindows;
    return reader;
}

// A monitor the server described only in part (its name atom gone, no size) cannot be captured.
bool Readable(const x11::MonitorInfo& monitor) {
    return !monitor.name.empty() && monitor.rect.width > 0 && monitor.rect.height > 0;
}

}  // namespace

void SetMonitorReader(MonitorReader reader) { Monitors() = reader ? std::move(reader) : ServerMonitors; }
void SetWindowReader(WindowReader reader) { Windows() = reader ? std::move(reader) : ServerWindows; }

std::string MonitorText(const x11::MonitorInfo& monitor) {
    std::string text = monitor.name + " " + std::to_string(monitor.rect.width) + "x" + std::to_string(monitor.rect.height);
    if (monitor.primary) text += " (primary)";
    return text;
}

CaptureEntries OfferedMonitors() {
    std::vector<SourceDesc> scene;
    CoreCommand(kestrava::CMD_LIST_SCENE_SOURCES, &scene);
    const auto captured = [&](uint64_t id) {
        return std::any_of(scene.begin(), scene.end(), [id](const SourceDesc& source) {
            // The kind is compared too, so a source of another kind with an equal handle does not
            // hide a monitor.
            return source.kind == kSourceMonitor && source.handle == id;
        });
    };
    CaptureEntries offered;
    for (const x11::MonitorInfo& monitor : Monitors()())
        if (Readable(monitor) && !captured(monitor.id)) offered.emplace(monitor.id, MonitorText(monitor));
    return offered;
}

CaptureEntries OfferedWindows() {
    CaptureEntries offered;
    for (const x11::WindowFacts& window : Windows()())
        if (x11::IsCapturable(window) && !window.own) offered.emplace(window.id, window.title);
    return offered;
}

SourceDesc GetFreeMonitor() {
    SourceDesc free;
    free.kind = kSourceMonitor;
    const CaptureEntries offered = OfferedMonitors();
    auto chosen = std::find_if(offered.begin(), offered.end(), [](const auto& entry) {
        // The map keeps only the text, so the primary monitor is known by the suffix MonitorText
        // adds; the two strings must change together.
        return entry.second.find("(primary)") != std::string::npos;
    });
    // Without a primary on offer, perhaps because the scene already captures it, the lowest id is
    // taken; an empty map leaves handle 0.
    if (chosen == offered.end()) chosen = offered.begin();
    if (chosen != offered.end()) {
        free.handle = chosen->first;
        free.name = chosen->second;
    }
    return free;
}

void ListMonitors(std::vector<SourceDesc>& monitors) {
    for (const auto& [id, text] : OfferedMonitors()) {
        SourceDesc& monitor = monitors.emplace_back();
        monitor.kind = kSourceMonitor;
        monitor.handle = id;
        monitor.name = text;
    }
}

}  // namespace ui
