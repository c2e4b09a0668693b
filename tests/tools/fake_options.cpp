/*
 * Serves the option requests from a flag word, a string map and a list of canvases. Reading takes
 * the canvas keys from the first canvas, not from the map. Writing first stores all entries, then
 * carries size and rate from the map over to the canvases, so a value that does not parse stays in
 * the map but changes no canvas.
 */
#include "tests/tools/fake_options.h"

#include <cstdio>
#include <utility>

#include "base/option_entry.h"
#include "base/protocol/codes.h"

namespace kvtest {

namespace {

constexpr std::pair<const char*, uint32_t> kFlagKeys[] = {
    {"autosave", 1}, {"snapedges", 2}, {"propsize", 4}, {"globalmute", 8}, {"restream", 16}};

// Points into the static table, so the result stays valid; null means the key is no flag.
const uint32_t* FlagOf(const std::string& key) {
    for (const auto& [name, bit] : kFlagKeys)
        if (key == name) return &bit;
    return nullptr;
}

std::string ListedRate(float fps) {
    // Rounds down to a listed rate, with 24 as the floor: 29.97 is below 30 and gives "25", 59.94
    // gives "50".
    if (fps < 25) return "24";
    if (fps < 30) return "25";
    if (fps < 50) return "30";
    if (fps < 60) return "50";
    return "60";
}

}  // namespace

FakeOptions::FakeOptions(FakeCore& core) {
    core.OnCommand<OptionList>(kestrava::CMD_GET_OPTIONS, [this](OptionList& list) {
        for (OptionEntry& entry : list) {
            if (const uint32_t* bit = FlagOf(entry.key))
                entry.value = (flags & *bit) ? "1" : "0";
            else if (entry.key == "canvas_res" && canvases.empty())
                entry.value = "1280x720";
            else if (entry.key == "canvas_res")
                entry.value = std::to_string(canvases[0].width) + "x" + std::to_string(canvases[0].height);
            else if (entry.key == "canvas_fps")
                entry.value = canvases.empty() ? "30" : ListedRate(canvases[0].fps);
            else
                entry.value = named.count(entry.key) ? named[entry.key] : "";
        }
        return 1;
    });
    core.OnCommand<OptionList>(kestrava::CMD_SET_OPTIONS, [this](OptionList& list) {
        for (const OptionEntry& entry : list) {
            if (const uint32_t* bit = FlagOf(entry.key)) {
                if (!entry.value.empty() && entry.value[0] == '0')
                    flags &= ~*bit;
                else
                    flags |= *bit;
            } else {
                named[entry.key] = entry.value;
            }
        }
        int width = 0;
        int height = 0;
        // Looks in the map, not in the request, so a size stored earlier is applied again by each
        // later write. "1920x1080" fills both numbers; "1920" fills only one and is ignored.
        if (named.count("canvas_res") && std::sscanf(named["canvas_res"].c_str(), "%dx%d", &width, &height) == 2) {
            for (FakeCanvas& canvas : canvases) canvas.width = width, canvas.height = height;
        }
        float fps = 0;
        if (named.count("canvas_fps") && std::sscanf(named["canvas_fps"].c_str(), "%f", &fps) == 1) {
            for (FakeCanvas& canvas : canvases) canvas.fps = fps;
        }
        return 1;
    });
}

}  // namespace kvtest
