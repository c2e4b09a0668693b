#pragma once
// Keeps an encoder's constant-rate output on the time its pictures were composed. The output
// counts frames; the pictures carry their composition stamps. When the count falls behind a
// picture's stamp (the canvas missed passes, the pacing skipped a picture) the picture is encoded
// more often to fill the gap; when the count runs more than a frame ahead, the picture is dropped.
// On pictures that come one per frame, as stamped, it changes nothing. Used by one encoder thread.
//
//     FrameTimeline timeline(30.0);
//     const int extra = timeline.Before(frame.stamp);  // -1: drop; n: encode n more times
//     ... each picture sent to the encoder: timeline.Encoded();
#include <cstdint>

namespace bcast {

class FrameTimeline {
public:
    explicit FrameTimeline(double outputRate) : rate_(outputRate) {}

    // For the next picture, stamped `stampMs`: -1 when it is to be dropped, else the number of
    // extra encodes that bring the output up to its stamp. A stamp of 0 after others (a new
    // streaming period), or a jump of more than kMaxGapSeconds, starts the time line anew.
    int Before(int64_t stampMs);
    // One more frame of output.
    void Encoded() { ++encoded_; }

    static constexpr int64_t kMaxGapSeconds = 3;

private:
    double rate_;
    bool started_ = false;
    double originMs_ = 0.0;  // the stamp of output frame 0
    int64_t encoded_ = 0;
    int64_t lastStamp_ = 0;
};

}  // namespace bcast
