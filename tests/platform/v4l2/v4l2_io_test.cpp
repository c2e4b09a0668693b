/*
 * Checks the device access layer twice: the system version against the real /dev, and the scripted
 * one against a camera made up in the test. The scripted part goes through open, map, ioctl and
 * close in turn, including calls that must fail, and then compares the log of calls.
 */
#include "platform/v4l2/v4l2_io.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>

#include "platform/v4l2/scripted_v4l2_io.h"

namespace {

using platform::v4l2::ScriptedDevice;
using platform::v4l2::ScriptedV4l2Io;

TEST(SystemV4l2Io, ListsOnlyVideoDeviceNodesAndReportsAMissingOne) {
    auto io = platform::v4l2::SystemIo();
    // rfind with position 0 tests for a prefix. A machine without cameras passes, as the loop then
    // has nothing to check.
    for (const std::string& path : io->ListDevices()) EXPECT_EQ(path.rfind("/dev/video", 0), 0u) << path;
    errno = 0;
    EXPECT_EQ(io->Open("/dev/video-kestrava-missing", O_RDWR), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST(ScriptedV4l2Io, MapsTheScriptedMemoryAndRefusesWhatTheScriptDoesNotKnow) {
    ScriptedV4l2Io io;
    ScriptedDevice camera;
    camera.path = "/dev/video4";
    camera.memory.assign(4096, 0x5A);
    io.AddDevice(camera);
    EXPECT_EQ(io.Open("/dev/video5", O_RDWR), -1);
    const int fd = io.Open("/dev/video4", O_RDWR);
    ASSERT_GE(fd, 0);
    auto* mapped = static_cast<uint8_t*>(io.Map(fd, 1024, 2048));
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(mapped[1023], 0x5A);
    // Map takes the length and then the offset: 4096 bytes from offset 1 would end one byte past
    // the memory.
    EXPECT_EQ(io.Map(fd, 4096, 1), nullptr);
    io.Unmap(mapped, 1024);
    int unknown = 0;
    EXPECT_EQ(io.Ioctl(fd, 0x12345678, &unknown), -1);
    EXPECT_EQ(errno, ENOTTY);
    EXPECT_EQ(io.Close(fd), 0);
    EXPECT_EQ(io.Close(fd), -1);
    EXPECT_EQ(errno, EBADF);
    // The refused open and ioctl are logged, but the refused mapping and the second close are not.
    const std::vector<std::string> expected = {"open /dev/video5",          "open /dev/video4",
                                               "mmap /dev/video4 1024 at 2048", "munmap 1024",
                                               "ioctl /dev/video4 0x12345678", "close /dev/video4"};
    EXPECT_EQ(io.Calls(), expected);
}

}  // namespace
