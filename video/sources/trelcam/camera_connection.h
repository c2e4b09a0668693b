#pragma once
// One connection to a network camera: opens the stream, decodes its first video and audio
// streams and hands out pictures as packed 24-bit BGR at the size the caller asks for at each
// picture, and sound as interleaved signed 16-bit stereo at 44100 Hz. Every blocking FFmpeg call
// is bounded: it ends when the caller's stop is asked or when the network stays silent for
// kNetworkTimeoutMs.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;
struct SwsContext;

namespace trelcam {

inline constexpr uint32_t kNetworkTimeoutMs = 5000;
// The most bytes of sound in one delivery.
inline constexpr size_t kMaxSoundRecord = 16384;

// Cameras are reached over the network only: local files, pipes and devices are refused.
inline constexpr const char* kProtocolWhitelist = "rtsp,rtp,udp,tcp,http,https,tls,crypto";

class CameraConnection {
public:
    struct Sinks {
        std::function<bool()> stopRequested;
        // The picture size wanted now; both sides at least 1.
        std::function<void(int32_t& width, int32_t& height)> viewport;
        std::function<void(const uint8_t* bytes, int32_t count)> picture;
        std::function<void(const uint8_t* bytes, int32_t count)> sound;
    };

    explicit CameraConnection(Sinks sinks);
    ~CameraConnection();
    CameraConnection(const CameraConnection&) = delete;
    CameraConnection& operator=(const CameraConnection&) = delete;

    // Connects and prepares the decoders; false with the reason when the camera cannot be read.
    bool open(const std::string& url, std::string& why);
    // Reads, decodes and delivers until the stream ends, fails or stop is asked; the reason.
    std::string pump();

private:
    static int Interrupted(void* self);
    void armDeadline();
    bool openDecoder(int streamIndex, AVCodecContext*& decoder, std::string& why);
    void decode(AVCodecContext* decoder, const AVPacket* packet);
    void deliverPicture(const AVFrame* frame);
    void deliverSound(const AVFrame* frame);

    struct SoundInput {
        int format = -1, rate = 0, channels = 0;
        bool operator==(const SoundInput&) const = default;
    };

    Sinks sinks_;
    AVFormatContext* input_ = nullptr;
    AVCodecContext* video_ = nullptr;
    AVCodecContext* audio_ = nullptr;
    int videoIndex_ = -1;
    int audioIndex_ = -1;
    AVFrame* frame_ = nullptr;
    SwsContext* scaler_ = nullptr;
    SwrContext* resampler_ = nullptr;
    std::vector<uint8_t> picture_;
    std::vector<uint8_t> sound_;
    SoundInput soundInput_;
    int64_t deadlineNs_ = 0;
};

}  // namespace trelcam
