#pragma once
// Puts a browser's painted pictures into the link's VIDEO section, one record each, in the
// format kestrava asked for: the BGRA bytes as painted (image format not 0) or packed BGR
// (format 0). Nothing is written while the link is paused, and a picture whose record would
// not fit the section is dropped (the first such drop is logged). The endpoint's start opened
// the section before any browser could paint; writing sets the VIDEO event.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "brovix/bgr_converter.h"
#include "video/sources/avlink/server.h"

namespace brovix {

class PictureWriter {
public:
    // The endpoint must outlive the writer.
    explicit PictureWriter(avlink::i_server& server) : server_(server) {}

    // True when a record was written.
    bool Write(const uint8_t* bgra, int width, int height);
    // The next BGR picture makes its scaler anew (each applied "Update").
    void ResetConverter() { converter_.Reset(); }
    const BgrConverter& converter() const { return converter_; }

    // The bytes of one record of a width x height picture in `format`.
    static size_t RecordBytes(int width, int height, int32_t format);

private:
    void LogOversizedOnce(int width, int height, size_t bytes);

    avlink::i_server& server_;
    BgrConverter converter_;
    std::atomic<bool> loggedOversized_{false};
};

}  // namespace brovix
