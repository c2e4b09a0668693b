#pragma once
// The program options of a fake core for UI tests: answers CMD_GET_OPTIONS (84) and
// CMD_SET_OPTIONS (85) the way the core does, over a flag word, named values and the scenes'
// canvases. 84 fills each asked key: the flags "autosave", "snapedges", "propsize", "globalmute",
// "restream" (bits 1, 2, 4, 8, 16) as "1" or "0", "canvas_res" and "canvas_fps" from the first
// canvas (1280x720 and 30 without one; the rate snapped to 24, 25, 30, 50 or 60), any other key
// from the named values (empty when missing). 85 stores each entry (a flag is cleared by a value
// starting with '0'), then resizes every canvas to a "canvas_res" that reads "%dx%d" and sets
// every canvas rate to a "canvas_fps" that reads as a number.
//
//   kvtest::FakeOptions options(rig.Core());
//   options.canvases = {{1280, 720, 29.97f}};
//   ... confirm the settings dialog ...
//   EXPECT_FLOAT_EQ(options.canvases[0].fps, 25.0f);
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/tools/fake_core.h"

namespace kvtest {

struct FakeCanvas {
    int width = 1280;
    int height = 720;
    float fps = 30.0f;
    bool operator==(const FakeCanvas&) const = default;
};

class FakeOptions {
public:
    // Scripts 84 and 85 on the core.
    explicit FakeOptions(FakeCore& core);
    FakeOptions(const FakeOptions&) = delete;
    FakeOptions& operator=(const FakeOptions&) = delete;

    // The core's state: the GUI thread's while a dialog runs, the test's otherwise.
    uint32_t flags = 0;
    std::map<std::string, std::string> named;
    std::vector<FakeCanvas> canvases;
};

}  // namespace kvtest
