/*
 * Runs the serving end of the link: it takes commands from one section and puts pictures and sound
 * into two others. start() makes the COMMAND channel, sets the command thread going and then waits
 * for the objects the other process makes. That thread copies a record, checks it, stores its
 * value in source(), calls the handler and frees the section for the next command. What this side
 * publishes goes out in a fixed order: the bytes, then the length word with release ordering, then
 * the event.
 */
#include "video/sources/avlink/server.h"

#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "base/logfile.h"
#include "platform/sys/futex_word.h"

namespace avlink {

namespace {

constexpr uint32_t kCommandSliceMs = 100;  // the command thread looks at the stop flag this often

}  // namespace

i_server::i_server(int32_t connectionId, ICommandHandler* handler) : i_access(kServer, connectionId), handler_(handler) {
    const LinkNames names = LinkNamesFor(connectionId);
    command_ = std::make_shared<MappingMem>(names.commandSection, names.commandEvent, names.replyEvent,
                                            kCommandSectionSize, connectionId);
    video_ = std::make_shared<MappingMem>(names.videoSection, names.videoEvent, names.replyEvent, kVideoSectionSize,
                                          connectionId);
    audio_ = std::make_shared<MappingMem>(names.audioSection, names.audioEvent, names.replyEvent, kAudioSectionSize,
                                          connectionId);
}

// The command thread uses this object and its handler pointer, so it has to end before they go.
i_server::~i_server() { stop(); }

bool i_server::start() {
    try {
        command_->create();
        commandThread_ = std::make_shared<platform::sys::Thread>();
        // The loop reads the mapped view, so the section must exist by now. Commands are served
        // from here on, even while the opens below are still waiting.
        if (!commandThread_->Start("link commands " + std::to_string(connectionId()),
                                   [this](const platform::sys::StopToken& token) { commandLoop(token); }))
            throw std::runtime_error("Cannot start the link command thread");
    } catch (...) {
        stop();
        throw;
    }
    if (!video_->open(stopEvent()) || !audio_->open(stopEvent())) {
        stop();
        throw std::runtime_error("Error start server");
    }
    if (!command_->openReplyEvent(stopEvent())) {
        stop();
        throw std::runtime_error("Error open event");
    }
    return true;
}

bool i_server::openLink() {
    if (source().isOpen()) return true;
    const bool opened = video_->open(stopEvent()) && audio_->open(stopEvent());
    source().setOpenFlag(opened);
    return opened;
}

void i_server::closeLink() {
    if (!source().isOpen()) return;
    // Sent while the open flag is still set, because the third argument makes the send depend on
    // it.
    send(Command::kClose, {}, true);
    setStopFlag();
    source().setOpenFlag(false);
}

void i_server::commandLoop(const platform::sys::StopToken& token) {
    // Checked on a private copy: the sender may write while we read.
    std::array<uint8_t, kCommandSectionSize> copy;
    uint32_t* length = command_->firstWord();
    bool loggedMalformed = false;
    while (!stopped() && !token.StopRequested()) {
        if (!command_->event().Wait(kCommandSliceMs) || stopped()) continue;
        std::memcpy(copy.data(), command_->view(), copy.size());
        ReceivedCommand command;
        std::string why;
        const RecordCheck check = ReadCommandRecord(copy, command, &why);
        // A reply is left in place with its length word intact, since the asker still has to read
        // it.
        if (check == RecordCheck::kEmpty || check == RecordCheck::kReply) continue;
        if (check == RecordCheck::kMalformed) {
            if (!loggedMalformed) g_logfile.PrintA("Link %d: command record dropped: %s", connectionId(), why.c_str());
            loggedMalformed = true;
        } else {
            // Stored first, so a handler that asks source() sees the new value. The payload it
            // gets points into copy, which the next record overwrites.
            source().Apply(command);
            if (handler_) handler_->OnCommand(command);
            if (command.command == Command::kIsReady) {
                answerReady();
                // Skips the taking step, because the section now holds the reply.
                continue;
            }
        }
        // Taken, unless the sender has already put a newer record there.
        uint32_t taken = GetU32(copy.data());
        std::atomic_ref<uint32_t>(*length).compare_exchange_strong(taken, 0, std::memory_order_acq_rel);
        platform::sys::FutexWake(length, INT_MAX);
    }
}

void i_server::answerReady() {
    const auto reply = EncodeIsReadyReply(source().readyFlag());
    std::memcpy(command_->view() + 4, reply.data() + 4, reply.size() - 4);
    std::atomic_ref<uint32_t>(*command_->firstWord()).store(GetU32(reply.data()), std::memory_order_release);
    command_->replyEvent().Set();
}

// Does not wait for the reader: a new record replaces the last one, read or not.
bool i_server::writeRecord(MappingMem& channel, const uint8_t* bytes, size_t count, size_t capacity) {
    if (!channel.isMapped() || count > capacity) return false;
    std::memcpy(channel.view() + kDataCountSize, bytes, count);
    std::atomic_ref<uint32_t>(*channel.firstWord()).store(static_cast<uint32_t>(count), std::memory_order_release);
    channel.event().Set();
    return true;
}

bool i_server::writeVideo(const uint8_t* bytes, size_t count) {
    return writeRecord(*video_, bytes, count, kVideoDataCapacity);
}

bool i_server::writeAudio(const uint8_t* bytes, size_t count) {
    if (!writeRecord(*audio_, bytes, count, kAudioDataCapacity)) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
    return true;
}

}  // namespace avlink
