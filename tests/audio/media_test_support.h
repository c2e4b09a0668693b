#pragma once
// Helpers of the tests that play sound: media files made with the ffmpeg command at test time,
// the debug output collected, and what a tone looks like in 16-bit stereo PCM.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sys/debug_output.h"
#include "pulse_test_support.h"

namespace audiotest {

// Runs ffmpeg quietly with the arguments and the output file last; false when no file came out.
inline bool MakeMedia(const std::vector<std::string>& args, const std::filesystem::path& output) {
    std::vector<std::string> command{"ffmpeg", "-nostdin", "-v", "error", "-y"};
    command.insert(command.end(), args.begin(), args.end());
    command.push_back(output.string());
    Run(command);
    return std::filesystem::exists(output) && std::filesystem::file_size(output) > 0;
}

// The file decoded by ffmpeg itself into 16-bit stereo 44100 Hz.
inline std::vector<int16_t> DecodeWithFfmpeg(const std::filesystem::path& file) {
    const std::string raw = Run({"ffmpeg", "-nostdin", "-v", "error", "-i", file.string(), "-f", "s16le", "-ac", "2",
                                 "-ar", "44100", "-"});
    std::vector<int16_t> out(raw.size() / 2);
    std::memcpy(out.data(), raw.data(), out.size() * 2);
    return out;
}

// The frequency of the tone in one channel of interleaved stereo, from its rising zero crossings
// between two frames.
inline double ToneFrequency(const std::vector<int16_t>& stereo, int channel, size_t fromFrame, size_t toFrame,
                            int rate = 44100) {
    size_t crossings = 0;
    for (size_t f = fromFrame + 1; f < toFrame && 2 * f + 1 < stereo.size(); ++f)
        if (stereo[2 * (f - 1) + channel] < 0 && stereo[2 * f + channel] >= 0) ++crossings;
    return static_cast<double>(crossings) * rate / static_cast<double>(toFrame - fromFrame);
}

// Collects every debug text while it lives.
class DebugTexts {
public:
    DebugTexts() {
        platform::sys::SetDebugOutputReceiver([this](const std::string& text) {
            std::lock_guard<std::mutex> lock(lock_);
            texts_.push_back(text);
        });
    }
    ~DebugTexts() { platform::sys::SetDebugOutputReceiver(nullptr); }
    std::vector<std::string> Texts() {
        std::lock_guard<std::mutex> lock(lock_);
        return texts_;
    }

private:
    std::mutex lock_;
    std::vector<std::string> texts_;
};

}  // namespace audiotest
