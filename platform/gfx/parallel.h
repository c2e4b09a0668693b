#pragma once
// Row bands run on OpenCV's worker pool. The number of bands, and so the number of workers a
// raster operation occupies at once, never exceeds the worker cap; small pictures run inline.
#include <algorithm>

#include <opencv2/core/utility.hpp>

namespace platform::gfx {

// Upper bound on the workers one raster operation uses; at least 1. The default is the number
// of processors, at most 4.
void SetWorkerCap(int workers);
int WorkerCap();

// A band is never shorter than this many rows.
inline constexpr int kMinBandRows = 32;
// Waking a worker costs about what a band of this many pixels costs to fill, copy, blend or
// convert; smaller jobs run on the calling thread. Per-pixel filtering costs several times more.
inline constexpr int kBandPixels = 1 << 17;
inline constexpr int kBandPixelsFiltered = 1 << 15;

// Rows a band of rows `width` pixels wide needs to hold at least `pixels` pixels; never fewer
// than the default band.
constexpr int RowsPerBand(int width, int pixels) { return std::max(kMinBandRows, pixels / std::max(1, width)); }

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
    struct Loop final : cv::ParallelLoopBody {
        Loop(Body& b, int r, int n) : body(b), rows(r), bands(n) {}
        void operator()(const cv::Range& range) const override {
            for (int i = range.start; i < range.end; ++i)
                body(int(int64_t(rows) * i / bands), int(int64_t(rows) * (i + 1) / bands));
        }
        Body& body;
        int rows;
        int bands;
    };
    cv::parallel_for_(cv::Range(0, bands), Loop(body, rows, bands), bands);
}

}  // namespace platform::gfx
