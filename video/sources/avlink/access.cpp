/*
 * Runs the parts common to both ends of the link: sending commands, waiting for the "isReady"
 * reply, and reader threads that pass data records to callback slots. send and askReady take
 * sendLock_ and then share writeAndSignal, which relies on that lock being held. The length word
 * at the start of the COMMAND section does the handshake: non-zero means a command is waiting,
 * zero means the section is free. One stop flag, shared with the readers, ends the waits on the
 * events.
 */
#include "video/sources/avlink/access.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "base/stop_thread.h"
#include "platform/sys/clock.h"
#include "platform/sys/futex_word.h"

namespace avlink {

namespace {

constexpr int64_t kTakenWaitNs = 50 * 1000000LL;  // for the far end to take the previous command
constexpr int64_t kReplyWaitNs = 1000 * 1000000LL;
constexpr uint32_t kReaderSliceMs = 100;          // readers look at the stop flag at least this often
constexpr auto kSignalPause = std::chrono::microseconds(100);

bool SetsEventAfterPause(Command command) {
    return command == Command::kPause || command == Command::kResume || command == Command::kClose;
}

// Until the word is 0 or the deadline passes.
void WaitForZero(uint32_t* word, int64_t deadlineNs) {
    // The word may change to another non-zero value, so each wake reads it afresh before deciding
    // to wait again.
    for (;;) {
        const uint32_t value = std::atomic_ref<uint32_t>(*word).load(std::memory_order_acquire);
        if (value == 0 || !platform::sys::FutexWaitWhile(word, value, deadlineNs)) return;
    }
}

}  // namespace

i_access::i_access(Role role, int32_t connectionId) : source_(*this, connectionId), role_(role), connectionId_(connectionId) {}

i_access::~i_access() { stop(); }

void i_access::stop() {
    // The flag goes up before any event is set, so a thread woken by its event already sees it and
    // leaves instead of handling a record.
    stop_->Set();
    if (command_) {
        command_->event().Set();
        command_->replyEvent().Set();
    }
    if (video_) video_->event().Set();
    if (audio_) audio_->event().Set();
    for (auto* thread : {&commandThread_, &videoReader_, &audioReader_})
        if (*thread) StopThread(**thread);
}

void i_access::startReader(const std::shared_ptr<MappingMem>& channel, const std::shared_ptr<CallbackSlot>& slot,
                           std::shared_ptr<platform::sys::Thread>& thread, std::string name) {
    thread = std::make_shared<platform::sys::Thread>();
    // The body holds what it uses by shared ownership: a reader detached after an overrun
    // outlives the endpoint.
    const bool started = thread->Start(std::move(name), [channel, slot, stop = stop_, id = connectionId_](const platform::sys::StopToken& token) {
        if (!channel->view()) return;
        while (!stop->IsSet() && !token.StopRequested()) {
            if (!channel->event().Wait(kReaderSliceMs)) continue;
            // stop() sets this event too, so a wake can mean the end rather than a new record.
            if (stop->IsSet()) return;
            slot->Deliver(*channel, id);
        }
    });
    if (!started) throw std::runtime_error("Cannot start a link reader thread");
}

i_access::SendResult i_access::send(Command command, std::span<const uint8_t> payload, bool needsOpen) {
    std::lock_guard<std::mutex> guard(sendLock_);
    if (!command_ || !command_->isMapped()) return SendResult::kNoChannel;
    if (needsOpen && !source_.isOpen()) return SendResult::kNotOpen;
    const std::vector<uint8_t> record = EncodeCommandRecord(CommandName(command), payload);
    if (record.empty()) return SendResult::kTooLarge;
    writeAndSignal(command, record);
    return SendResult::kSent;
}

std::optional<bool> i_access::askReady() {
    // The reply arrives at the start of the same section, so a command let in before it is read
    // would overwrite it.
    std::lock_guard<std::mutex> guard(sendLock_);
    if (!command_ || !command_->isMapped() || !source_.isOpen()) return std::nullopt;
    writeAndSignal(Command::kIsReady, EncodeCommandRecord(CommandName(Command::kIsReady), {}));
    return awaitReply();
}

void i_access::writeAndSignal(Command command, const std::vector<uint8_t>& record) {
    uint32_t* length = command_->firstWord();
    // After 50 ms the record is written even if the word is still non-zero, so a stalled far end
    // delays a sender but cannot block it.
    WaitForZero(length, platform::sys::MonotonicNs() + kTakenWaitNs);
    // For a 20-byte record, bytes 4 to 19 are copied first; the release store of the length then
    // keeps them ahead of it for a far end that loads the word with acquire.
    std::memcpy(command_->view() + 4, record.data() + 4, record.size() - 4);
    std::atomic_ref<uint32_t>(*length).store(GetU32(record.data()), std::memory_order_release);
    if (SetsEventAfterPause(command)) {
        std::this_thread::sleep_for(kSignalPause);
        command_->event().Set();
    } else {
        command_->event().Set();
        std::this_thread::sleep_for(kSignalPause);
    }
}

std::optional<bool> i_access::awaitReply() {
    const int64_t deadlineNs = platform::sys::MonotonicNs() + kReplyWaitNs;
    for (;;) {
        const int64_t leftNs = deadlineNs - platform::sys::MonotonicNs();
        // Only the time still left is waited, so stray sets cannot stretch the limit. It is
        // rounded up to whole milliseconds: 400000 ns becomes 1 ms, where plain division would
        // give 0.
        if (leftNs <= 0 || !command_->replyEvent().Wait(static_cast<uint32_t>((leftNs + 999999) / 1000000))) return std::nullopt;
        if (stop_->IsSet()) return std::nullopt;
        uint8_t reply[kIsReadyReplySize];
        std::memcpy(reply, command_->view(), sizeof reply);
        // A set without a reply in place (a late answer to an earlier question, a stray set)
        // does not end the wait.
        if (const std::optional<bool> ready = ReadIsReadyReply(reply)) {
            // Frees the section for the next command, which would otherwise wait up to 50 ms for
            // this word to become zero.
            std::atomic_ref<uint32_t>(*command_->firstWord()).store(0, std::memory_order_release);
            return ready;
        }
    }
}

}  // namespace avlink
