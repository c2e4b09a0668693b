#pragma once
// The file under one XML document. A file opened for writing is built in a temporary file beside
// its target and moved over the target only by Commit, so the target holds its old or its new
// content at every moment, also when the process dies or the disk fills during a save. The
// temporary files a killed save left beside the target are removed by its next save. Written
// documents are readable by their owner only (0600).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

namespace kestrava {

class FileStream {
public:
    ~FileStream();
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // Opens the file for reading, or a new temporary file for writing in the target's folder.
    // Returns 0, or the system result code of the failure (0x8007xxxx) with `out` empty.
    static uint32_t OpenFile(const std::filesystem::path& path, std::unique_ptr<FileStream>& out, bool write);

    // Replaces `to` with a copy of `from` the same way, so `to` is never left half copied.
    static uint32_t CopyFile(const std::filesystem::path& from, const std::filesystem::path& to);

    // Up to `count` bytes; fewer at the end of the file.
    uint32_t Read(void* buffer, size_t count, size_t& read);
    // All bytes or a failure.
    uint32_t Write(const void* buffer, size_t count);
    uint32_t Size(uint64_t& size);
    // Write mode: flushes the data to disk and replaces the target with it. Once only.
    uint32_t Commit();

private:
    FileStream(int fd, std::filesystem::path target, std::filesystem::path temp);

    int fd_ = -1;
    std::filesystem::path target_;
    std::filesystem::path temp_;  // empty in read mode and after Commit
};

}  // namespace kestrava
