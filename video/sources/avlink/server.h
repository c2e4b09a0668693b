#pragma once
// brovix's end of the link (role 1), also the test peer's. start() makes COMMAND with its event,
// starts the command thread, then opens VIDEO, AUDIO and the reply event that kestrava made
// (each retried 100 times, 100 ms apart). The command thread checks every record it finds
// (total = 40 + payload length, at most 1028 bytes, the exact payload size of each fixed-size
// command, a known name); a record that fails is dropped (the first one per endpoint is
// logged). A valid command's value is kept in source() (shr_avsource::Apply), then the handler
// gives it its meaning; every record but isReady is then taken (length word zeroed, a waiting
// sender woken). isReady is answered with the ready flag (source().setReadyFlag) and the reply
// event. The writers put one data record into VIDEO or AUDIO and set its event; a record over
// the section's capacity is refused.
#include <cstddef>
#include <cstdint>

#include "video/sources/avlink/access.h"

namespace avlink {

// Gives the commands their meaning; called on the command thread, one command at a time, after
// the command's value was kept. It must return: the endpoint's stop joins that thread.
class ICommandHandler {
public:
    virtual ~ICommandHandler() = default;
    virtual void OnCommand(const ReceivedCommand& command) = 0;
};

class i_server final : public i_access {
public:
    // The handler may be null, and must outlive the endpoint.
    i_server(int32_t connectionId, ICommandHandler* handler);
    ~i_server() override;

    // True when every channel is ready. Throws std::runtime_error with the text to show:
    // "Error create file mapping" (COMMAND), "Error start server" (VIDEO or AUDIO did not
    // appear), "Error open event" (reply event); the endpoint is stopped first.
    bool start() override;
    // Opens VIDEO and then AUDIO (already open after start); the open flag says whether both are.
    bool openLink() override;
    // Clears the open flag after sending "close" to its own command thread.
    void closeLink() override;

    bool writeVideo(const uint8_t* bytes, size_t count);
    // Pauses 100 us after each record, the only pacing the sound stream has.
    bool writeAudio(const uint8_t* bytes, size_t count);

private:
    void commandLoop(const platform::sys::StopToken& token);
    void answerReady();
    bool writeRecord(MappingMem& channel, const uint8_t* bytes, size_t count, size_t capacity);

    ICommandHandler* const handler_;
};

}  // namespace avlink
