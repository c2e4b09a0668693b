#pragma once
// The virtual microphone: a FIFO in the runtime folder that the sound server's pipe source
// reads, so other programs record the mixed sound as a microphone. The FIFO must be ours and
// not a link; every block is one non-blocking write, so a slow or missing reader never holds
// up the writer.
#include <cstdint>
#include <filesystem>
#include <mutex>

namespace platform::audio {

class VirtualMicrophone {
public:
    // What the probe answers when the FIFO is in place.
    static constexpr uint32_t kProbeAnswer = 257;
    // Longest write that reaches a reader whole (the pipe's atomic size).
    static constexpr size_t kMaxBlockBytes = 4096;

    // "kvaudio_w" in the runtime folder; empty when the runtime folder is refused.
    static std::filesystem::path DefaultPath();

    explicit VirtualMicrophone(std::filesystem::path fifo);
    ~VirtualMicrophone();
    VirtualMicrophone(const VirtualMicrophone&) = delete;
    VirtualMicrophone& operator=(const VirtualMicrophone&) = delete;

    // kProbeAnswer when the path is a FIFO (not a link) owned by this user, else 0.
    uint32_t Probe() const;
    // Checks the FIFO and connects to its reader when one is there. 0 when the FIFO is in place
    // (a reader may come later), else the result code of what is wrong.
    uint32_t Open();
    bool IsOpen() const;
    // Writes the bytes at once or not at all (at most kMaxBlockBytes). 0 when written; the
    // result code otherwise: no reader, a full pipe (the reader lags) or a vanished FIFO.
    // A reader that went away is found again on a later write.
    uint32_t Write(const void* data, size_t bytes);
    const std::filesystem::path& Path() const { return path_; }

private:
    int OpenWriter(int& error) const;

    std::filesystem::path path_;
    mutable std::mutex lock_;
    bool valid_ = false;
    int fd_ = -1;
};

}  // namespace platform::audio
