/*
 * Drives a pump on a named thread until RunOne answers false or a stop request is seen between two
 * handlers.
 */
#include "platform/net/io_thread.h"

#include "platform/sys/thread.h"

namespace platform::net {

struct IoThread::Impl {
    std::shared_ptr<IIoPump> pump;
    sys::Thread thread;
};

IoThread::IoThread() : impl_(std::make_unique<Impl>()) {}

IoThread::~IoThread() { Stop(); }

bool IoThread::Start(const std::string& name, std::shared_ptr<IIoPump> pump) {
    if (impl_->thread.Joinable()) return false;
    impl_->pump = pump;
    // The lambda holds its own reference, so a detached thread still has its pump after Stop drops
    // impl_->pump.
    return impl_->thread.Start(name, [pump](const sys::StopToken& token) {
        while (!token.StopRequested() && pump->RunOne()) {
        }
    });
}

bool IoThread::Stop(uint32_t boundMs) {
    if (!impl_->thread.Joinable()) return true;
    impl_->thread.RequestStop();
    // Frees a thread that waits inside RunOne, where it cannot see the stop request.
    impl_->pump->Interrupt();
    const bool ended = impl_->thread.Join(boundMs);
    impl_->pump.reset();
    return ended;
}

bool IoThread::Running() const { return impl_->thread.Joinable(); }

}  // namespace platform::net
