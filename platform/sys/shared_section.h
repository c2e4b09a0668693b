#pragma once
// A block of memory shared by name with our other processes, in place of a named file mapping:
// the file "<name>" in the runtime folder, sized once and mapped whole (MAP_SHARED).
//
// The creating side first removes whatever an earlier run left under the name, makes a fresh
// 0600 file and removes the name again when the section is destroyed; the opening side maps
// only a regular 0600 file of this user that is not a link, and never removes it. A refused
// file is not an error of the caller's making: Refusal() says why, for the log.
//
//   SharedSection video;
//   if (!video.Create("frames7", 1 << 20)) log(video.Refusal());   // producer's peer
//   SharedSection seen;
//   if (seen.Open("frames7", 1 << 20)) read(seen.Data());           // other process
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include <sys/types.h>

namespace platform::sys {

class SharedSection {
public:
    SharedSection() = default;
    ~SharedSection() { Close(); }
    SharedSection(const SharedSection&) = delete;
    SharedSection& operator=(const SharedSection&) = delete;

    // Creates the section of `size` bytes (zero-filled) under the name. False when the name is
    // unusable, there is no runtime folder, or the file cannot be made or mapped.
    bool Create(const std::string& name, size_t size);
    // Maps an existing section, which must hold at least `size` bytes. False when it is missing
    // (Refusal() stays empty) or refused.
    bool Open(const std::string& name, size_t size);
    // Unmaps; the creator also removes the name.
    void Close();
    // Removes a name without mapping anything (a leftover of an earlier run).
    static void Remove(const std::string& name);

    bool IsMapped() const { return data_ != nullptr; }
    uint8_t* Data() const { return data_; }
    size_t Size() const { return size_; }
    const std::filesystem::path& Path() const { return path_; }
    // Why the last Create or Open failed; empty after success or when the file was missing.
    const std::string& Refusal() const { return refusal_; }

private:
    bool Map(int fd, size_t size);

    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    bool created_ = false;
    dev_t device_ = 0;  // the created file, so Close never removes a newer file of that name
    ino_t inode_ = 0;
    std::filesystem::path path_;
    std::string refusal_;
};

}  // namespace platform::sys
