// The sound-server backend against the private server (label pulse).
#include "platform/audio/pulse_backend.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "tests/audio/pulse_test_support.h"
#include "tests/tools/wait_for.h"

using namespace platform::audio;

namespace {

class PulseBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!audiotest::HavePulse()) GTEST_SKIP() << "no private sound server (PULSE_SERVER)";
        std::string pattern = (std::filesystem::temp_directory_path() / "kv-pulse-XXXXXX").string();
        folder = mkdtemp(pattern.data());
    }
    void TearDown() override {
        // GoogleTest runs TearDown even when SetUp skipped the test, and the folder path is still
        // empty then.
        if (!folder.empty()) std::filesystem::remove_all(folder);
    }
    std::filesystem::path folder;
    std::string unique = std::to_string(getpid());
    PulseBackend backend;
};

TEST_F(PulseBackendTest, ListsInputsAndMonitorsAsTheServerNamesThem) {
    audiotest::PipeSource source("kv_list_" + unique, folder / "fifo", "ListedMic" + unique);
    ASSERT_TRUE(source.Loaded());
    audiotest::NullSink sink("kv_listed_sink_" + unique, {"sink_properties=device.description=Listed" + unique});
    ASSERT_TRUE(sink.Loaded());
    const std::vector<CaptureDevice> devices = backend.ListCaptureDevices();
    // The lookup goes by displayName, which holds the server's own identifier of the device; the
    // readable description is in name. The pointer returned points into devices and is valid as
    // long as that list.
    const auto find = [&](const std::string& name) {
        const auto it = std::find_if(devices.begin(), devices.end(),
                                     [&](const CaptureDevice& d) { return d.displayName == name; });
        return it == devices.end() ? nullptr : &*it;
    };
    const CaptureDevice* microphone = find(source.Name());
    ASSERT_NE(microphone, nullptr);
    EXPECT_EQ(microphone->name, "ListedMic" + unique);
    EXPECT_EQ(microphone->monitorOf, "");
    const CaptureDevice* monitor = find(sink.Name() + ".monitor");
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(monitor->name, "Monitor of Listed" + unique);
    EXPECT_EQ(monitor->monitorOf, sink.Name());
}

TEST_F(PulseBackendTest, CaptureDeliversWholeChunksOfTheSourceBytes) {
    audiotest::PipeSource source("kv_chunks_" + unique, folder / "fifo", "ChunkMic" + unique);
    ASSERT_TRUE(source.Loaded());
    std::mutex lock;
    std::vector<uint8_t> got;
    bool wholeChunks = true;
    // The callback only records what it sees, under the lock shared with the polling test; the
    // checks follow once the capture has ended.
    auto capture = backend.OpenCapture(source.Name(), 4410, 10, [&](const uint8_t* data, size_t n) {
        std::lock_guard<std::mutex> guard(lock);
        wholeChunks = wholeChunks && n == 4410;
        got.insert(got.end(), data, data + n);
    });
    ASSERT_NE(capture, nullptr);
    std::vector<uint8_t> sent(4410 * 8);
    // The pattern starts 1, 14, 27 and repeats every 256 bytes. A chunk of 4410 bytes is 17
    // repeats and 58 bytes, so neighbouring chunks differ and a swapped pair would show. Eight
    // whole chunks are sent, 35280 bytes, so no remainder is left waiting for a full chunk.
    for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<uint8_t>(i * 13 + 1);
    // Without O_NONBLOCK the open waits until the FIFO has a reader, and the write goes on until
    // all bytes are in the pipe.
    int fd = open((folder / "fifo").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
    close(fd);
    // The result is not checked here, since the comparison of the bytes below fails anyway if some
    // are missing.
    kvtest::WaitUntil([&] {
        std::lock_guard<std::mutex> guard(lock);
        return got.size() >= sent.size();
    }, std::chrono::seconds(2));
    // The capture ends before wholeChunks and got are read without the lock, so this relies on no
    // callback running after the reset.
    capture.reset();
    EXPECT_TRUE(wholeChunks);
    EXPECT_EQ(got, sent);
}

TEST_F(PulseBackendTest, DefaultMonitorRecordsWhatTheDefaultOutputPlays) {
    // Atomic because the callback adds to it while the test polls it.
    std::atomic<size_t> bytes{0};
    auto capture = backend.OpenCapture(kDefaultMonitor, 4096, 200, [&](const uint8_t*, size_t n) { bytes += n; });
    ASSERT_NE(capture, nullptr);
    // An idle null sink may render its first stretch late; it renders silence all the same.
    EXPECT_TRUE(kvtest::WaitUntil([&] { return bytes.load() > 0; }, std::chrono::seconds(4)));
}

TEST_F(PulseBackendTest, MissingSourceOpensNothing) {
    EXPECT_EQ(backend.OpenCapture("kv_no_such_source", 4410, 10, [](const uint8_t*, size_t) {}), nullptr);
}

}  // namespace
