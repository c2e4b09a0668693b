#pragma once
// One end of the shared-memory link between kestrava and a brovix process: three channels
// (COMMAND, VIDEO, AUDIO), the threads that serve them, the stop flag and the source interface
// (shr_avsource) through which the owner drives it. i_client is kestrava's end, i_server
// brovix's.
//
// Sending a command: the record goes to offset 0 of the COMMAND section under the endpoint's
// send lock. Before writing, the sender waits up to 50 ms for the far end to take the previous
// command (it zeroes the length word); the record's length word is written last, so the far end
// never sees a length before its bytes. "pause", "resume" and "close" pause 100 us and then set
// the COMMAND event; the other commands set it and then pause 100 us. "isReady" keeps the lock
// until its reply is read (or 1000 ms have passed, or the endpoint stops) and zeroes the length
// word after reading the reply.
//
// The stop routine (destructor, failed start) sets the stop flag, sets every event that exists
// so that every waiting thread wakes, and joins the endpoint's threads. The stop flag is never
// cleared: an endpoint that stopped is spent, and a new start builds a new endpoint.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/sys/event.h"
#include "platform/sys/thread.h"
#include "video/sources/avlink/link_records.h"
#include "video/sources/avlink/mapping_mem.h"
#include "video/sources/avlink/shr_avsource.h"

namespace avlink {

class i_access {
public:
    enum Role : int32_t { kServer = 1, kClient = 2 };
    enum class SendResult { kSent, kNoChannel, kNotOpen, kTooLarge };

    virtual ~i_access();
    i_access(const i_access&) = delete;
    i_access& operator=(const i_access&) = delete;

    virtual bool start() = 0;

    // The interface the owner drives the link through.
    shr_avsource& source() { return source_; }
    int32_t connectionId() const { return connectionId_; }
    Role role() const { return role_; }
    bool stopped() const { return stop_->IsSet(); }

    // What shr_avsource calls. `needsOpen`: the command is sent only while the endpoint is open.
    SendResult send(Command command, std::span<const uint8_t> payload, bool needsOpen);
    // Sends "isReady" and waits for the reply; empty when it was not sent or no reply came.
    std::optional<bool> askReady();
    virtual bool openLink() = 0;
    virtual void closeLink() = 0;

protected:
    i_access(Role role, int32_t connectionId);
    void stop();
    void setStopFlag() { stop_->Set(); }
    // Starts the thread that hands the channel's records to its callback slot.
    void startReader(const std::shared_ptr<MappingMem>& channel, const std::shared_ptr<CallbackSlot>& slot,
                     std::shared_ptr<platform::sys::Thread>& thread, std::string name);
    platform::sys::Event& stopEvent() { return *stop_; }

    std::shared_ptr<MappingMem> command_, video_, audio_;
    std::shared_ptr<platform::sys::Thread> commandThread_, videoReader_, audioReader_;

private:
    // Writes the record and signals as the send rule says; under sendLock_.
    void writeAndSignal(Command command, const std::vector<uint8_t>& record);
    std::optional<bool> awaitReply();

    shr_avsource source_;
    const std::shared_ptr<platform::sys::Event> stop_ = std::make_shared<platform::sys::Event>(true);
    const Role role_;
    const int32_t connectionId_;
    std::mutex sendLock_;  // one record at a time in the COMMAND section, reply read included
};

}  // namespace avlink
