/*
 * Checks how CAudioOutput shares sound between a playback device and the virtual microphone's
 * driver, using a fake sound server and a real FIFO. With a null first argument it opens a device
 * and gathers bytes into 4096-byte buffers; bytes that do not fill one go to the driver too. With
 * a name, or when no device opens, it hands blocks whole to the driver. The tests call Play to
 * free queued buffers and read the FIFO to see what the driver wrote.
 */
#include "audio/audio_output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "audio/audio_driver.h"
#include "audio_test_support.h"

using acapture::CAudioDriver;
using platform::audio::FakeAudioBackend;

namespace {

// Members are destroyed in reverse order, so the driver and the reader are gone before the folder
// is removed, and the fake backend is uninstalled last.
class AudioOutputTest : public ::testing::Test {
protected:
    AudioOutputTest() : fifo(folder.path / "kvaudio_w") {
        mkfifo(fifo.c_str(), 0600);
        // The non-blocking read end opens at once; a blocking open would wait here until something
        // opened the FIFO for writing.
        reader = std::make_unique<audiotest::FifoReader>(fifo);
        driver = std::make_unique<CAudioDriver>(fifo);
    }
    audiotest::FakeServer server;
    audiotest::TempFolder folder;
    std::filesystem::path fifo;
    std::unique_ptr<audiotest::FifoReader> reader;
    std::unique_ptr<CAudioDriver> driver;
};

TEST_F(AudioOutputTest, BlockFillsOneBufferAndLeavesTheDriverNothing) {
    CAudioOutput speaker(nullptr, *driver);
    ASSERT_TRUE(speaker.HasDevice());
    EXPECT_TRUE(driver->isOpen());
    auto block = audiotest::Bytes(4096);
    speaker.Write(block.data(), 4096);
    EXPECT_EQ(speaker.WriteIndex(), 1u);
    FakeAudioBackend::Playback* device = server.backend->LastPlayback();
    EXPECT_EQ(device->Play(), 1u);
    EXPECT_EQ(device->Played(), block);
    EXPECT_TRUE(reader->ReadAll().empty());
}

TEST_F(AudioOutputTest, PartialBufferWaitsAndItsBytesAlsoGoToTheDriver) {
    CAudioOutput speaker(nullptr, *driver);
    auto bytes = audiotest::Bytes(6000);
    speaker.Write(bytes.data(), 6000);
    FakeAudioBackend::Playback* device = server.backend->LastPlayback();
    EXPECT_EQ(device->Play(), 1u);
    EXPECT_EQ(speaker.WriteIndex(), 1u);
    // 6000 bytes are one full buffer and 1904 over; the driver gets just those 1904.
    EXPECT_EQ(reader->ReadAll(), std::vector<uint8_t>(bytes.begin() + 4096, bytes.end()));
    speaker.Write(bytes.data(), 2192);  // completes the second buffer
    EXPECT_EQ(device->Play(), 1u);
    // 1904 + 2192 = 4096, so the second buffer opens with the tail of the first write: sending
    // that tail to the driver did not take it from the device.
    EXPECT_EQ(std::vector<uint8_t>(device->Played().begin() + 4096, device->Played().begin() + 6000),
              std::vector<uint8_t>(bytes.begin() + 4096, bytes.end()));
}

TEST_F(AudioOutputTest, RingWrapsAfter100BuffersAndDropsWhenTheDeviceLags) {
    CAudioOutput speaker(nullptr, *driver);
    FakeAudioBackend::Playback* device = server.backend->LastPlayback();
    auto block = audiotest::Bytes(4096);
    for (int i = 0; i < 100; ++i) speaker.Write(block.data(), 4096);
    // Nothing has been played, so all 100 buffers are queued and the index is back at 0.
    EXPECT_EQ(speaker.WriteIndex(), 0u);
    speaker.Write(block.data(), 4096);  // buffer 0 is still queued: the block is dropped
    EXPECT_EQ(speaker.DroppedBlocks(), 1u);
    EXPECT_EQ(speaker.WriteIndex(), 0u);
    EXPECT_TRUE(reader->ReadAll().empty());  // a dropped block does not go to the driver either
    EXPECT_EQ(device->Play(1), 1u);
    speaker.Write(block.data(), 4096);
    EXPECT_EQ(speaker.WriteIndex(), 1u);
}

TEST_F(AudioOutputTest, DriverOutputHandsEveryBlockWhole) {
    CAudioOutput output("Kestrava", *driver);
    EXPECT_FALSE(output.HasDevice());
    auto block = audiotest::Bytes(4096, 3);
    output.Write(block.data(), 4096);
    output.Write(block.data(), 4096);
    std::vector<uint8_t> twice = block;
    twice.insert(twice.end(), block.begin(), block.end());
    EXPECT_EQ(reader->ReadAll(), twice);
}

TEST_F(AudioOutputTest, SpeakerWithoutDeviceLogsAndFeedsTheDriverWhole) {
    // Set before the output is built, since construction is when the device is opened.
    server.backend->SetPlaybackAvailable(false);
    CAudioOutput speaker(nullptr, *driver);
    EXPECT_FALSE(speaker.HasDevice());
    EXPECT_NE(audiotest::LogText().find("Failed to open default wave output device"), std::string::npos);
    auto block = audiotest::Bytes(4096);
    speaker.Write(block.data(), 4096);
    EXPECT_EQ(reader->ReadAll(), block);
}

TEST_F(AudioOutputTest, MissingDriverIsLoggedOnEveryConstruction) {
    CAudioDriver missing(folder.path / "absent");
    // The log may hold the same message from other tests, so the search starts at a marker made
    // unique by the temporary folder's name.
    std::string marker = "missing-driver-" + folder.path.filename().string();
    g_logfile.PrintA("%s", marker.c_str());
    CAudioOutput first("Kestrava", missing);
    CAudioOutput second("Kestrava", missing);
    std::string log = audiotest::LogText();
    size_t at = log.find(marker);
    ASSERT_NE(at, std::string::npos);
    size_t one = log.find("Failed to open audio driver, error 0x80070002", at);
    ASSERT_NE(one, std::string::npos);
    EXPECT_NE(log.find("Failed to open audio driver, error 0x80070002", one + 1), std::string::npos);
    EXPECT_FALSE(missing.isOpen());
    auto block = audiotest::Bytes(4096);
    first.Write(block.data(), 4096);  // skipped silently
    // Unlike a driver whose reader is missing, one whose FIFO does not exist counts no drops.
    EXPECT_EQ(missing.droppedBlocks(), 0u);
}

TEST_F(AudioOutputTest, MissingReaderIsLoggedOnceWithACount) {
    reader.reset();
    CAudioOutput output("Kestrava", *driver);
    auto block = audiotest::Bytes(4096);
    for (int i = 0; i < 43; ++i) output.Write(block.data(), 4096);
    EXPECT_EQ(driver->droppedBlocks(), 43u);
    reader = std::make_unique<audiotest::FifoReader>(fifo);
    output.Write(block.data(), 4096);
    // The first block that gets through resets the count; the 43 dropped blocks are not sent
    // later.
    EXPECT_EQ(driver->droppedBlocks(), 0u);
    EXPECT_EQ(reader->ReadAll(), block);
    EXPECT_NE(audiotest::LogText().find("Audio driver takes blocks again after 43 dropped blocks"), std::string::npos);
}

}  // namespace
