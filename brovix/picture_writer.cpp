/*
 * Turns one painted BGRA picture into at most one link record: Write checks pause and size first,
 * then sends the bytes directly or through the BGR converter.
 */
#include "brovix/picture_writer.h"

#include "base/logfile.h"
#include "video/sources/avlink/link_records.h"

namespace brovix {

size_t PictureWriter::RecordBytes(int width, int height, int32_t format) {
    // Zero marks a size without a picture, and a negative side must not reach the size_t casts,
    // where it would turn huge.
    if (width <= 0 || height <= 0) return 0;
    // 1280 x 720 takes 2,764,800 bytes in format 0 and 3,686,400 in any other.
    return size_t(width) * size_t(height) * (format != 0 ? 4 : 3);
}

void PictureWriter::LogOversizedOnce(int width, int height, size_t bytes) {
    // The exchange lets just one caller log, even when several threads arrive together.
    if (loggedOversized_.exchange(true)) return;
    g_logfile.PrintA("Link %d: a %dx%d picture of %zu bytes does not fit the video section (%zu bytes): dropped "
                     "(further ones silently)",
                     server_.connectionId(), width, height, bytes, avlink::kVideoDataCapacity);
}

bool PictureWriter::Write(const uint8_t* bgra, int width, int height) {
    avlink::shr_avsource& link = server_.source();
    if (!bgra || link.isPaused()) return false;
    // Read once, so that the size check and the branch below agree on the format.
    const int32_t format = link.getImageFormat();
    const size_t bytes = RecordBytes(width, height, format);
    if (bytes == 0) return false;
    if (bytes > avlink::kVideoDataCapacity) {
        LogOversizedOnce(width, height, bytes);
        return false;
    }
    if (format != 0) return server_.writeVideo(bgra, bytes);
    bool written = false;
    converter_.Convert(bgra, width, height, [&](const uint8_t* bgr, size_t count) {
        // A picture whose format or pause changed while it was converted is not sent: kestrava
        // would take it for a picture of the new format.
        if (link.getImageFormat() == 0 && !link.isPaused()) written = server_.writeVideo(bgr, count);
    });
    return written;
}

}  // namespace brovix
