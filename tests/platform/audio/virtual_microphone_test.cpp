#include "platform/audio/virtual_microphone.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

using platform::audio::VirtualMicrophone;

namespace {

class VirtualMicrophoneTest : public ::testing::Test {
protected:
    VirtualMicrophoneTest() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kv-vmic-XXXXXX").string();
        folder = mkdtemp(pattern.data());
        fifo = folder / "kvaudio_w";
    }
    ~VirtualMicrophoneTest() override { std::filesystem::remove_all(folder); }

    int OpenReader() { return open(fifo.c_str(), O_RDONLY | O_NONBLOCK); }

    std::filesystem::path folder;
    std::filesystem::path fifo;
    std::vector<uint8_t> block = std::vector<uint8_t>(4096, 0x5A);
};

TEST_F(VirtualMicrophoneTest, ProbeAnswers257OnlyForOurOwnFifo) {
    VirtualMicrophone mic(fifo);
    EXPECT_EQ(mic.Probe(), 0u);
    EXPECT_EQ(mic.Open(), 0x80070002u);
    EXPECT_FALSE(mic.IsOpen());
    std::ofstream(fifo) << "not a fifo";
    EXPECT_EQ(mic.Probe(), 0u);
    EXPECT_EQ(mic.Open(), 0x80070005u);
    std::filesystem::remove(fifo);
    ASSERT_EQ(mkfifo((folder / "real").c_str(), 0600), 0);
    std::filesystem::create_symlink(folder / "real", fifo);
    EXPECT_EQ(mic.Probe(), 0u);  // a link is refused even when it leads to a FIFO
    std::filesystem::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(mic.Probe(), VirtualMicrophone::kProbeAnswer);
    EXPECT_EQ(mic.Open(), 0u);  // no reader yet: still open
    EXPECT_TRUE(mic.IsOpen());
}

TEST_F(VirtualMicrophoneTest, WritesReachAReaderAndSurviveItsComingAndGoing) {
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    VirtualMicrophone mic(fifo);
    ASSERT_EQ(mic.Open(), 0u);
    EXPECT_NE(mic.Write(block.data(), block.size()), 0u);  // nobody reads: refused at once
    int reader = OpenReader();
    ASSERT_GE(reader, 0);
    EXPECT_EQ(mic.Write(block.data(), block.size()), 0u);
    std::vector<uint8_t> got(8192);
    EXPECT_EQ(read(reader, got.data(), got.size()), 4096);
    close(reader);
    // The reader went away: the write fails with EPIPE instead of ending the process.
    EXPECT_NE(mic.Write(block.data(), block.size()), 0u);
    reader = OpenReader();
    EXPECT_EQ(mic.Write(block.data(), block.size()), 0u);
    EXPECT_EQ(read(reader, got.data(), got.size()), 4096);
    close(reader);
}

TEST_F(VirtualMicrophoneTest, FullPipeDropsTheBlockWithoutWaiting) {
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int reader = OpenReader();
    VirtualMicrophone mic(fifo);
    ASSERT_EQ(mic.Open(), 0u);
    int refused = 0;
    for (int i = 0; i < 64 && refused == 0; ++i) refused += mic.Write(block.data(), block.size()) != 0;
    EXPECT_EQ(refused, 1);  // a reader that never reads fills the pipe; then blocks are refused
    EXPECT_NE(mic.Write(block.data(), 4097), 0u);  // longer than one atomic write: refused
    close(reader);
}

}  // namespace
