#include "video/sources/avlink/client.h"

#include <atomic>

#include "base/logfile.h"
#include "platform/sys/folders.h"

namespace avlink {

namespace {

std::atomic<int32_t> g_lastConnectionId{0};

std::shared_ptr<MappingMem> Channel(const std::string& section, const std::string& event, const LinkNames& names,
                                    size_t size, int32_t id) {
    return std::make_shared<MappingMem>(section, event, names.replyEvent, size, id);
}

}  // namespace

std::filesystem::path i_client::DefaultPeerProgram() { return platform::sys::ExecutableFolder() / "brovix"; }

i_client::i_client(std::filesystem::path peerProgram)
    : i_access(kClient, ++g_lastConnectionId), peerProgram_(std::move(peerProgram)) {
    const LinkNames names = LinkNamesFor(connectionId());
    command_ = Channel(names.commandSection, names.commandEvent, names, kCommandSectionSize, connectionId());
    video_ = Channel(names.videoSection, names.videoEvent, names, kVideoSectionSize, connectionId());
    audio_ = Channel(names.audioSection, names.audioEvent, names, kAudioSectionSize, connectionId());
    start();
}

i_client::~i_client() {
    stop();
    std::lock_guard<std::mutex> guard(lifeLock_);
    peer_.KillGroup();
}

bool i_client::start() {
    try {
        if (!command_->createReplyEvent()) throw std::runtime_error("Error create file mapping");
        video_->create();
        startReader(video_, source().videoSlot(), videoReader_, "link video " + std::to_string(connectionId()));
        audio_->create();
        startReader(audio_, source().audioSlot(), audioReader_, "link audio " + std::to_string(connectionId()));
        return true;
    } catch (...) {
        stop();
        throw;
    }
}

bool i_client::openLink() {
    std::lock_guard<std::mutex> guard(lifeLock_);
    if (source().isOpen()) return true;
    if (stopped()) return false;  // closed once: a new start builds a new endpoint
    if (!peerStarted_ && !peerProgram_.empty()) {
        // An earlier run's COMMAND would be taken for the new peer's.
        command_->removeLeftovers();
        if (!peer_.Start(peerProgram_, {std::to_string(connectionId())})) {
            g_logfile.PrintA("Link %d: cannot start %s", connectionId(), peerProgram_.c_str());
            return false;
        }
    }
    peerStarted_ = true;
    opening_.store(true);
    // A peer that has ended will never make its end: no point waiting out the 10 s.
    const bool opened = command_->open(stopEvent(), [this] { return peer_.Ended().has_value(); });
    opening_.store(false);
    if (!opened && !stopped() && !peer_.Ended())
        g_logfile.PrintA("Link %d: %s did not appear", connectionId(), command_->sectionName().c_str());
    source().setOpenFlag(opened);
    return opened;
}

std::optional<int> i_client::peerEnded() {
    std::lock_guard<std::mutex> guard(lifeLock_);
    return peer_.Ended();
}

void i_client::closeLink() {
    // An open still waiting for COMMAND holds the lock: the stop flag ends its wait.
    if (opening_.load()) setStopFlag();
    std::lock_guard<std::mutex> guard(lifeLock_);
    if (!source().isOpen()) {
        // A peer that never opened its end cannot be asked to end.
        if (peer_.Started()) {
            setStopFlag();
            peer_.KillGroup();
            command_->removeLeftovers();
        }
        return;
    }
    setStopFlag();
    if (peer_.Started()) {
        // Asked first: a peer that ends by itself also takes its sound sink away.
        send(Command::kClose, {}, true);
        if (!peer_.WaitForEnd(kCloseBoundMs))
            g_logfile.PrintA("Link %d: the page renderer did not end within %u ms of \"close\"; killed", connectionId(),
                             kCloseBoundMs);
        peer_.KillGroup();
        // The peer cannot remove its own names any more.
        command_->removeLeftovers();
    } else {
        send(Command::kClose, {}, true);
    }
    source().setOpenFlag(false);
}

}  // namespace avlink
