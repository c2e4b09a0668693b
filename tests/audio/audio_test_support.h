#pragma once
// Helpers of the audio tests: a fake sound server installed for one test, a private folder,
// and a FIFO reader standing in for the sound server's pipe source.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "base/logfile.h"
#include "platform/audio/fake_backend.h"

namespace audiotest {

class FakeServer {
public:
    FakeServer() : backend(std::make_shared<platform::audio::FakeAudioBackend>()) {
        platform::audio::SetBackend(backend);
    }
    ~FakeServer() { platform::audio::SetBackend(nullptr); }
    std::shared_ptr<platform::audio::FakeAudioBackend> backend;
};

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kv-audio-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    // The sound server deletes the virtual microphone's FIFO in here when it unloads the
    // source, which may happen while the folder is being removed: clean up without throwing.
    ~TempFolder() {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
    std::filesystem::path path;
};

// The reading end of a FIFO, opened without blocking.
class FifoReader {
public:
    explicit FifoReader(const std::filesystem::path& fifo) : fd(open(fifo.c_str(), O_RDONLY | O_NONBLOCK)) {}
    ~FifoReader() {
        if (fd >= 0) close(fd);
    }
    std::vector<uint8_t> ReadAll() {
        std::vector<uint8_t> out;
        uint8_t buffer[8192];
        ssize_t n;
        while ((n = read(fd, buffer, sizeof buffer)) > 0) out.insert(out.end(), buffer, buffer + n);
        return out;
    }
    int fd;
};

inline std::string LogText() {
    std::stringstream s;
    s << std::ifstream(g_logfile.Path(), std::ios::binary).rdbuf();
    return s.str();
}

inline std::vector<uint8_t> Bytes(size_t count, uint8_t first = 1) {
    std::vector<uint8_t> out(count);
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(first + i * 7);
    return out;
}

}  // namespace audiotest
