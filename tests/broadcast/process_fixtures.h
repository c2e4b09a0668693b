#pragma once
// Loopback fixtures for the output tests: child processes (listeners, forwarders, sinks) that are
// always ended with the test, a scratch folder, free ports, and ffprobe read-backs.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kvtest {

// A child in its own process group, its output discarded. The group is killed when the object
// goes, so nothing outlives the test.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess() { Kill(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Start(const std::vector<std::string>& argv, const std::string& stdoutPath = "/dev/null");
    // The exit status, or -1 when it did not end within `timeoutMs`.
    int Wait(int timeoutMs);
    // Sends the signal to the child's process group.
    bool Signal(int signal);
    void Kill();
    // The process while it runs; -1 once it has ended (a wait reaps it).
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

// A fresh folder under the system's temporary folder, removed when the object goes.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    const std::filesystem::path& Path() const { return path_; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// A small disk of its own: a tmpfs of `bytes` mounted on a scratch folder, so that a test can
// fill it. Mounting needs the right to mount (root here and in CI); without it Mounted() is
// false and the test skips. Unmounted (lazily) when the object goes.
class SmallDisk {
public:
    explicit SmallDisk(size_t bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool Mounted() const { return mounted_; }
    const std::filesystem::path& Path() const { return folder_.Path(); }

private:
    ScratchFolder folder_;
    bool mounted_ = false;
};

// A TCP port on 127.0.0.1 that was free a moment ago.
int FreeTcpPort();
// Waits for a fixture's port file; 0 when it does not appear within `timeoutMs`.
int ReadPortFile(const std::string& path, int timeoutMs = 5000);
// Waits until something accepts connections on 127.0.0.1:port.
bool WaitForListener(int port, int timeoutMs = 5000);
// Waits until `owner` itself listens on 127.0.0.1:port; false as soon as it ends (the port was
// taken) or after `timeoutMs`.
bool WaitForOwnListener(ChildProcess& owner, int port, int timeoutMs = 5000);

// An ffmpeg RTMP listener on 127.0.0.1 ("rtmp://127.0.0.1:<port>/app/<key>") that copies the
// stream it receives into `file` and ends with it. Returns the port, 0 when it did not start.
// Port 0: a free one; another: that port (a listener coming back where its stream went).
int StartRtmpListener(ChildProcess& listener, const std::string& file, int port = 0);

// How many threads of this process carry the name.
int ThreadsNamed(const std::string& name);

// The path of a fixture script in tests/tools/.
std::string ToolPath(const std::string& name);
// Runs a program to its end (bounded) and returns its standard output.
std::string RunCapture(const std::vector<std::string>& argv, int timeoutMs = 20000);

struct ProbedStream {
    std::string codec;
    std::string type;
    int sampleRate = 0;
    int channels = 0;
    int width = 0;
    int height = 0;
    double duration = 0.0;     // seconds; 0 when the container gives none
    std::string frameRate;     // "num/den" of video, e.g. "30/1"
};
struct ProbedFile {
    bool readable = false;
    double duration = 0.0;
    std::vector<ProbedStream> streams;
    const ProbedStream* Find(const std::string& type) const;
};
ProbedFile Probe(const std::string& path);
// Presentation times (seconds) of the packets of the first stream of the type ("video", "audio").
std::vector<double> PacketTimes(const std::string& path, const std::string& type);

struct ProbedPacket {
    std::string type;  // "video" or "audio"
    double dts = 0.0;  // seconds
    bool key = false;
};
// Every packet of the file in file order.
std::vector<ProbedPacket> Packets(const std::string& path);
// The first video packet ffprobe reads after seeking to `seconds`; type empty when none came.
ProbedPacket VideoPacketAfterSeek(const std::string& path, double seconds);
// The pictures the decoder gives for the first video stream, decoding from the first packet.
int DecodedPictures(const std::string& path);

}  // namespace kvtest
