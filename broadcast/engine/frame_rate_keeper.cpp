#include "broadcast/engine/frame_rate_keeper.h"

namespace bcast {

FrameRateKeeper::FrameRateKeeper(double inputRate, double outputRate)
    : input_(inputRate), output_(outputRate),
      ratio_(outputRate > 0.0 ? inputRate / outputRate : 0.0) {}

FrameRateKeeper::Decision FrameRateKeeper::Decide() {
    // Without two positive rates there is nothing to keep (and the duplicate rule would never
    // let a frame go): every frame is encoded once.
    if (input_ <= 0.0 || output_ <= 0.0) return Decision::kEncodeOnce;
    if (output_ > input_ + kTolerance) {
        acc_ += ratio_;
        if (acc_ + kTolerance < 1.0) return Decision::kEncodeAndRepeat;
        acc_ -= 1.0;
        return acc_ + kTolerance < 1.0 ? Decision::kEncodeOnce : Decision::kDrop;
    }
    if (input_ > output_ + kTolerance) {
        if (acc_ + kTolerance >= 1.0) {
            acc_ -= 1.0;
            return Decision::kDrop;
        }
        acc_ += ratio_ - 1.0;
        return Decision::kEncodeOnce;
    }
    return Decision::kEncodeOnce;
}

}  // namespace bcast
