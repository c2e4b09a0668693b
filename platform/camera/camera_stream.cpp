/*
 * Runs V4L2 streaming with mapped buffers on one descriptor. Start requests the buffers, maps and
 * queues each and turns the stream on; from then on Next goes through Wait, Dequeue and Requeue
 * for each frame, with filled_ carrying the byte count from Dequeue to the callback. Close undoes
 * this in reverse. A mapping's position in buffers_ is the driver's buffer index, so the two must
 * stay in step.
 */
#include "platform/camera/camera_stream.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/videodev2.h>

#include <algorithm>

namespace platform::camera {

namespace {
// Only a wish: the driver writes the number it grants into the request, and Start works with that.
constexpr uint32_t kBufferCount = 4;
}

int CameraStream::Open(const std::string& path) {
    Close();
    // Without O_NONBLOCK, a dequeue with no filled buffer would block the read thread beyond the
    // reach of the wake descriptor.
    fd_ = io_->Open(path, O_RDWR | O_NONBLOCK);
    return fd_ < 0 ? errno : 0;
}

bool CameraStream::SetFormat(uint32_t pixelFormat, uint32_t width, uint32_t height) {
    if (fd_ < 0) return false;
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.pixelformat = pixelFormat;
    format.fmt.pix.width = width;
    format.fmt.pix.height = height;
    format.fmt.pix.field = V4L2_FIELD_NONE;
    return io_->Ioctl(fd_, VIDIOC_S_FMT, &format) == 0;
}

bool CameraStream::GetFormat(StreamFormat& result) {
    if (fd_ < 0) return false;
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (io_->Ioctl(fd_, VIDIOC_G_FMT, &format) != 0) return false;
    result = {format.fmt.pix.pixelformat, format.fmt.pix.width, format.fmt.pix.height, format.fmt.pix.bytesperline,
              format.fmt.pix.sizeimage};
    return true;
}

bool CameraStream::SetFrameInterval(uint32_t numerator, uint32_t denominator) {
    if (fd_ < 0 || numerator == 0 || denominator == 0) return false;
    v4l2_streamparm parm{};
    parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    parm.parm.capture.timeperframe = {numerator, denominator};
    return io_->Ioctl(fd_, VIDIOC_S_PARM, &parm) == 0;
}

int CameraStream::Start() {
    if (fd_ < 0) return EBADF;
    v4l2_requestbuffers request{};
    request.count = kBufferCount;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (io_->Ioctl(fd_, VIDIOC_REQBUFS, &request) != 0) return errno;
    if (request.count == 0) return ENOMEM;
    for (uint32_t i = 0; i < request.count; ++i) {
        v4l2_buffer buffer{};
        buffer.index = i;
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        if (io_->Ioctl(fd_, VIDIOC_QUERYBUF, &buffer) != 0) {
            // Saved first, since the calls in ReleaseBuffers can overwrite errno.
            const int error = errno;
            ReleaseBuffers();
            return error;
        }
        void* address = io_->Map(fd_, buffer.length, off_t(buffer.m.offset));
        if (!address) {
            ReleaseBuffers();
            return ENOMEM;
        }
        // Recorded before it is queued, so that ReleaseBuffers also unmaps it when queueing fails.
        buffers_.push_back({address, buffer.length});
        if (!Requeue(int(i))) {
            const int error = errno;
            ReleaseBuffers();
            return error;
        }
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (io_->Ioctl(fd_, VIDIOC_STREAMON, &type) != 0) {
        const int error = errno;
        ReleaseBuffers();
        return error;
    }
    streaming_ = true;
    return 0;
}

CameraStream::Result CameraStream::Wait(int wakeFd, int timeoutMs) {
    const int ready = io_->Poll(fd_, wakeFd, timeoutMs);
    if (ready < 0) return Result::kGone;
    // Tested before the device, so a stop request wins over a frame that became ready in the same
    // poll.
    if (ready & v4l2::kPollWake) return Result::kWoken;
    return ready & v4l2::kPollDevice ? Result::kFrame : Result::kTimeout;
}

int CameraStream::Dequeue() {
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    // EAGAIN means no buffer is filled yet, which Next reports as a timeout; any other error ends
    // as kGone.
    if (io_->Ioctl(fd_, VIDIOC_DQBUF, &buffer) != 0) return errno == EAGAIN ? kNoBuffer : -1;
    if (buffer.index >= buffers_.size()) return -1;
    // A driver that reports more than the buffer holds is not believed.
    filled_ = std::min<size_t>(buffer.bytesused, buffers_[buffer.index].length);
    // A damaged picture is still handed on, but with 0 bytes, so the buffer returns to the driver
    // as usual. The callback must accept an empty picture.
    if (buffer.flags & V4L2_BUF_FLAG_ERROR) filled_ = 0;
    return int(buffer.index);
}

bool CameraStream::Requeue(int index) {
    v4l2_buffer buffer{};
    buffer.index = uint32_t(index);
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    return io_->Ioctl(fd_, VIDIOC_QBUF, &buffer) == 0;
}

void CameraStream::ReleaseBuffers() {
    for (const Buffer& buffer : buffers_) io_->Unmap(buffer.address, buffer.length);
    if (!buffers_.empty()) {
        // The count stays 0, which asks the driver to free its buffers. The mappings are removed
        // first because a driver may refuse while they exist.
        v4l2_requestbuffers request{};
        request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        request.memory = V4L2_MEMORY_MMAP;
        io_->Ioctl(fd_, VIDIOC_REQBUFS, &request);
    }
    buffers_.clear();
}

void CameraStream::Close() {
    if (fd_ < 0) return;
    if (streaming_) {
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        io_->Ioctl(fd_, VIDIOC_STREAMOFF, &type);
        streaming_ = false;
    }
    // Needs the descriptor still open, to give the buffers back.
    ReleaseBuffers();
    io_->Close(fd_);
    fd_ = -1;
}

}  // namespace platform::camera
