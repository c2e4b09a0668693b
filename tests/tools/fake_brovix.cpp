// A stand-in for brovix at the far end of the shared-memory link, for two-process tests: it
// runs the real server end (avlink::i_server) with a handler that writes down what it receives,
// answers isReady from a script and sends pictures and sound on "Update".
//   fake_brovix <connection id>
// FAKE_BROVIX_RECORD: the file it appends lines to (flushed each):
//   "args <arguments>", "program <argv[0]>", "pid <its own pid>", "started", "child <pid>",
//   "command <name> <hex bytes of the whole record>"
// FAKE_BROVIX: words that script it:
//   never      never makes COMMAND (a peer that does not start its end)
//   exit=N     ends at once with exit code N, before making COMMAND (a peer that cannot run)
//   child      starts "sleep 600" in its own process group first (to see the group end)
//   stall      the handler never returns from the first command (a peer that stops reading)
//   ready=a,b  answers isReady with a, then b, ... (the last one repeats; default 0)
//   frames=N   on each "Update", N pictures of the viewport's size (byte value = number of the
//              picture, 1 first; 4 bytes a pixel after setImageFormat non-zero, else 3) and one
//              4096-byte sound record
//   size=W,H   the pictures have that size instead of the viewport's (a page painting wrongly)
//   pattern    byte k of picture i is (i + k mod 251) mod 256 instead of i (no two rows or
//              mirrored pixels alike)
//   paced      each picture after the first waits (up to 2 s) until the reader has taken the one
//              before, so that every picture is delivered (records are not acknowledged)
// It writes "fake_brovix <id>: started" to stderr, and ends on "close" (exit code 0) or when
// killed.
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sys/shared_section.h"
#include "video/sources/avlink/link_records.h"
#include "video/sources/avlink/server.h"

extern char** environ;

namespace {

class Recorder {
public:
    explicit Recorder(const char* path) : file_(path ? std::fopen(path, "a") : nullptr) {}
    void Line(const std::string& line) {
        if (!file_) return;
        std::fputs((line + "\n").c_str(), file_);
        std::fflush(file_);
    }

private:
    FILE* file_;
};

std::string Hex(std::span<const uint8_t> bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : bytes) text += {digits[b >> 4], digits[b & 15]};
    return text;
}

struct Script {
    bool never = false, child = false, stall = false, pattern = false, paced = false;
    int exitCode = -1;  // exit=N
    std::vector<int> ready{0};
    int frames = 0;
    int width = 0, height = 0;  // 0: the viewport's
};

Script ReadScript() {
    Script script;
    const char* text = std::getenv("FAKE_BROVIX");
    std::istringstream words(text ? text : "");
    std::string word;
    while (words >> word) {
        if (word == "never") script.never = true;
        if (word == "child") script.child = true;
        if (word == "stall") script.stall = true;
        if (word == "pattern") script.pattern = true;
        if (word == "paced") script.paced = true;
        if (word.rfind("size=", 0) == 0) std::sscanf(word.c_str() + 5, "%d,%d", &script.width, &script.height);
        if (word.rfind("exit=", 0) == 0) script.exitCode = std::atoi(word.c_str() + 5);
        if (word.rfind("frames=", 0) == 0) script.frames = std::atoi(word.c_str() + 7);
        if (word.rfind("ready=", 0) == 0) {
            script.ready.clear();
            std::istringstream list(word.substr(6));
            std::string value;
            while (std::getline(list, value, ',')) script.ready.push_back(std::atoi(value.c_str()));
        }
    }
    return script;
}

class Handler : public avlink::ICommandHandler {
public:
    Handler(Recorder& recorder, const Script& script) : recorder_(recorder), script_(script) {}
    void Attach(avlink::i_server& server) { server_ = &server; }

    void OnCommand(const avlink::ReceivedCommand& command) override {
        recorder_.Line(std::string("command ") + avlink::CommandName(command.command) + " " + Hex(command.record));
        if (script_.stall) pause();  // until killed
        if (command.command == avlink::Command::kIsReady) {
            const size_t at = std::min(readyAsked_++, script_.ready.size() - 1);
            server_->source().setReadyFlag(script_.ready[at] != 0);
        }
        if (command.command == avlink::Command::kUpdate) SendMedia();
        // As brovix does: the link is closed, the process ends.
        if (command.command == avlink::Command::kClose) _exit(0);
    }

private:
    void SendMedia() {
        vcapture::IAVSource& source = server_->source();
        int32_t width = script_.width, height = script_.height;
        if (width == 0) source.getViewport(width, height);
        const size_t pixel = source.getImageFormat() != 0 ? 4 : 3;
        for (int i = 1; i <= script_.frames; ++i) {
            std::vector<uint8_t> picture(static_cast<size_t>(width) * height * pixel, static_cast<uint8_t>(i));
            if (script_.pattern)
                for (size_t k = 0; k < picture.size(); ++k) picture[k] = static_cast<uint8_t>(i + k % 251);
            if (script_.paced && i > 1) AwaitVideoTaken();
            server_->writeVideo(picture.data(), picture.size());
        }
        if (script_.frames > 0) {
            std::vector<uint8_t> sound(4096, 0x5A);
            server_->writeAudio(sound.data(), sound.size());
        }
    }

    // The reader consumes the VIDEO event (its word goes back to 0) before it delivers.
    void AwaitVideoTaken() {
        platform::sys::SharedSection event;
        if (!event.Open(avlink::LinkNamesFor(server_->connectionId()).videoEvent, sizeof(uint32_t))) return;
        std::atomic_ref<uint32_t> word(*reinterpret_cast<uint32_t*>(event.Data()));
        for (int waited = 0; word.load() != 0 && waited < 2000; ++waited) usleep(1000);
    }

    Recorder& recorder_;
    const Script& script_;
    avlink::i_server* server_ = nullptr;
    size_t readyAsked_ = 0;
};

void StartGroupChild(Recorder& recorder) {
    pid_t pid = 0;
    char sleep[] = "/bin/sleep", seconds[] = "600";
    char* argv[] = {sleep, seconds, nullptr};
    if (posix_spawn(&pid, sleep, nullptr, nullptr, argv, environ) == 0) recorder.Line("child " + std::to_string(pid));
}

}  // namespace

int main(int argc, char** argv) {
    Recorder recorder(std::getenv("FAKE_BROVIX_RECORD"));
    std::string args;
    for (int i = 1; i < argc; ++i) args += (i > 1 ? " " : "") + std::string(argv[i]);
    recorder.Line("args " + args);
    recorder.Line(std::string("program ") + argv[0]);
    recorder.Line("pid " + std::to_string(::getpid()));
    const int32_t id = argc == 2 ? std::atoi(argv[1]) : 0;
    std::fprintf(stderr, "fake_brovix %d: started\n", id);
    const Script script = ReadScript();
    if (script.child) StartGroupChild(recorder);
    if (script.exitCode >= 0) return script.exitCode;
    if (script.never) {
        recorder.Line("started");
        for (;;) pause();
    }
    Handler handler(recorder, script);
    avlink::i_server server(id, &handler);
    handler.Attach(server);
    try {
        server.start();
        server.source().open();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    recorder.Line("started");
    for (;;) pause();
}
