#pragma once
// kestrava's end of the link (role 2). Construction takes the next connection id of the process
// (the first endpoint gets 1), makes the VIDEO and AUDIO sections with their events and the
// reply event, and starts the two reader threads, which hand each record to the callbacks set
// on source(). open() starts the peer program ("<program> <id>") in a process group of its own
// and waits up to about 10 s for the COMMAND section the peer makes, less when the peer ends
// first. close() sends "close", gives the peer kCloseBoundMs to end by itself (taking its sound
// sink off the sound server), and only then kills its whole group; a peer that never opened its
// end is killed at once. An endpoint is used for one
// run of its peer: after close it stays closed, and destroying it wakes and joins its readers
// (and kills a peer still running).
//
//   avlink::i_client link;                          // throws "Error create file mapping"
//   link.source().setVideoCallback(onPicture, this);
//   if (link.source().open()) { link.source().setViewport(1280, 720); link.source().Update(); }
//   link.source().close();
#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>

#include "platform/sys/run_program.h"
#include "video/sources/avlink/access.h"

namespace avlink {

class i_client final : public i_access {
public:
    // <folder of this executable>/brovix.
    static std::filesystem::path DefaultPeerProgram();

    // An empty program starts nothing: open then only waits for COMMAND (someone else's peer).
    explicit i_client(std::filesystem::path peerProgram = DefaultPeerProgram());
    ~i_client() override;

    // Makes the reply event, VIDEO and AUDIO and starts the readers; called by the constructor.
    // On failure it runs the stop routine and throws.
    bool start() override;
    bool openLink() override;
    void closeLink() override;

    pid_t peerPid() const { return peer_.Pid(); }
    // Whether the peer has ended by itself: its exit code (avlink/peer_exit.h), or 128 + the
    // signal that ended it; empty while it runs or when none was started.
    std::optional<int> peerEnded();

    static constexpr uint32_t kCloseBoundMs = 3000;

private:
    const std::filesystem::path peerProgram_;
    std::mutex lifeLock_;  // open and close, and the peer below
    platform::sys::PeerProcess peer_;
    bool peerStarted_ = false;
    std::atomic<bool> opening_{false};  // an open waits for COMMAND
};

}  // namespace avlink
