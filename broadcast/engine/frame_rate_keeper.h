#pragma once
// Keeps an encoder's output rate when the input arrives at another rate: per input frame it
// tells whether to drop the frame, encode it once, or encode it and ask again (a duplicate).

namespace bcast {

class FrameRateKeeper {
public:
    enum class Decision { kDrop, kEncodeOnce, kEncodeAndRepeat };

    FrameRateKeeper(double inputRate, double outputRate);
    Decision Decide();

private:
    static constexpr double kTolerance = 0.0001;
    double input_;
    double output_;
    double ratio_;
    double acc_ = 0.0;
};

}  // namespace bcast
