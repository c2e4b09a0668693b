#pragma once
// Row bands run on the raster's own workers, which sleep on an event between jobs. The number of
// bands, and so the number of threads a raster operation occupies at once, never exceeds the
// worker cap; the calling thread takes one band itself and small pictures run on it alone.
#include <algorithm>
#include <cstdint>

namespace platform::gfx {

// Upper bound on the threads one raster operation uses; at least 1. The default is the number
// of processors, at most 4. Setting it also keeps OpenCV's own loops on their calling thread:
// OpenCV's pool would otherwise keep a thread per processor spinning between calls, so the raster
// workers are the only threads compositing runs on.
void SetWorkerCap(int workers);
int WorkerCap();

// A band is never shorter than this many rows.
inline constexpr int kMinBandRows = 32;
// Handing a band to a worker costs a wake-up and a cold cache, about what a band of this many
// pixels costs to fill, copy or convert; a job smaller than two bands runs on the calling thread
// (filling, copying or converting a 1280x720 picture is one). Blending and filtering cost several
// times more per pixel.
inline constexpr int kBandPixels = 1 << 19;
inline constexpr int kBandPixelsFiltered = 1 << 15;

// Rows a band of rows `width` pixels wide needs to hold at least `pixels` pixels; never fewer
// than the default band.
constexpr int RowsPerBand(int width, int pixels) { return std::max(kMinBandRows, pixels / std::max(1, width)); }

namespace detail {
using BandCall = void (*)(void* context, int band);
// Calls call(context, i) for every i in [0, bands): band 0 on the calling thread, the others on
// the workers; returns when all have returned (rethrowing the first exception of a band). Runs
// them all on the calling thread when it is itself a band or another job holds the workers.
void RunBands(int bands, BandCall call, void* context);
}  // namespace detail

// Calls body(firstRow, endRow) over [0, rows) in at most WorkerCap() bands of at least
// minRowsPerBand rows each.
template <class Body>
void ParallelRows(int rows, Body&& body, int minRowsPerBand = kMinBandRows) {
    if (rows <= 0) return;
    const int bands = std::max(1, std::min(WorkerCap(), rows / std::max(1, minRowsPerBand)));
    if (bands == 1) {
        body(0, rows);
        return;
    }
    struct Job {
        Body& body;
        int rows;
        int bands;
    } job{body, rows, bands};
    detail::RunBands(bands, [](void* context, int i) {
        const Job& j = *static_cast<Job*>(context);
        j.body(int(int64_t(j.rows) * i / j.bands), int(int64_t(j.rows) * (i + 1) / j.bands));
    }, &job);
}

}  // namespace platform::gfx
