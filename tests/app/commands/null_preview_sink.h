#pragma once
// A 64x36 preview window for command tests that takes every frame and shows nothing.
#include <cstdint>

#include "platform/ui/preview_sink.h"

namespace kvtest {

class NullPreviewSink : public platform::ui::IPreviewSink {
public:
    void GetSize(int& width, int& height) const override {
        width = 64;
        height = 36;
    }
    bool Present(const uint8_t*, int, int, int) override { return true; }
};

}  // namespace kvtest
