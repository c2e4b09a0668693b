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
    const bool opened = command_->open(stopEvent());
    opening_.store(false);
    if (!opened && !stopped()) g_logfile.PrintA("Link %d: %s did not appear", connectionId(), command_->sectionName().c_str());
    source().setOpenFlag(opened);
    return opened;
}

void i_client::closeLink() {
    // An open still waiting for COMMAND holds the lock: the stop flag ends its wait.
    if (opening_.load()) setStopFlag();
    std::lock_guard<std::mutex> guard(lifeLock_);
    if (!source().isOpen()) return;
    setStopFlag();
    if (peer_.Started()) {
        peer_.KillGroup();
        // The peer cannot remove its own names any more.
        command_->removeLeftovers();
    } else {
        send(Command::kClose, {}, true);
    }
    source().setOpenFlag(false);
}

}  // namespace avlink
