#pragma once
// What the screen and window pickers and the layer bar offer to capture, read from the X server
// each time they are asked:
//   - monitors: every RandR monitor whose name and size could be read, as "NAME WxH" with
//     " (primary)" after the primary one, less the monitors the active scene already captures
//     (compared by id, so a second screen stays on offer while the first is captured);
//   - windows: the top-level windows a capture can show (titled, mapped, neither dock nor
//     desktop), less this program's own windows.
// Both are maps from the 64-bit id a SourceDesc carries as its handle to the text shown, in id
// order. Tests replace the X server's answers with SetMonitorReader / SetWindowReader. UI
// thread (the monitor list asks the core for the scene's sources).
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/source_desc.h"
#include "platform/x11/monitors.h"
#include "platform/x11/windows.h"

namespace ui {

using CaptureEntries = std::map<uint64_t, std::string>;
using MonitorReader = std::function<std::vector<platform::x11::MonitorInfo>()>;
using WindowReader = std::function<std::vector<platform::x11::WindowFacts>()>;

// Null restores the X server's lists.
void SetMonitorReader(MonitorReader reader);
void SetWindowReader(WindowReader reader);

// "DP-1 1920x1080 (primary)".
std::string MonitorText(const platform::x11::MonitorInfo& monitor);
CaptureEntries OfferedMonitors();
CaptureEntries OfferedWindows();

// The monitor to add without asking: the offered primary, else the first offered; a kind-5
// record with handle 0 and no name when none is offered.
SourceDesc GetFreeMonitor();
// Appends one kind-5 record per offered monitor, handle and text as name, in id order.
void ListMonitors(std::vector<SourceDesc>& monitors);

}  // namespace ui
