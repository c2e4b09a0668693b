/*
 * Runs helper programs as child processes and reads back what they did through output files, /proc
 * and ffprobe's JSON. ChildProcess holds a single process id that Start sets and that Wait or Kill
 * clears after reaping, so starting, waiting and signalling turn on that one value. The port
 * helpers poll the kernel's socket table until a listener shows up, and StartRtmpListener combines
 * them with a child it starts. The probing functions go through RunCapture, which collects a
 * program's output in a scratch folder, and then turn the JSON into plain structs.
 */
#include "tests/broadcast/process_fixtures.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tests/tools/wait_for.h"

extern char** environ;

namespace kvtest {
namespace {

// Port and address are stored in network byte order. Port 0 asks the kernel to choose one at bind,
// which FreeTcpPort uses.
sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

}  // namespace

// posix_spawn does not search PATH, so argv[0] must be a path to the program. Call this with no
// child running: pid_ is overwritten, and an earlier group could then no longer be signalled or
// reaped.
bool ChildProcess::Start(const std::vector<std::string>& argv, const std::string& stdoutPath) {
    std::vector<char*> args;
    // These pointers borrow the strings of argv, which outlive the spawn call. The const_cast is
    // there because posix_spawn takes an array of char*.
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the child the leader of a new group whose id is its own pid. Signalling -pid_
    // therefore reaches the child and whatever it starts in that group, but not the test itself.
    posix_spawnattr_setpgroup(&attributes, 0);
    const int result = posix_spawn(&pid_, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // After a failed spawn the content of pid_ is unspecified; -1 restores the rule that a value
    // of 0 or less means no child.
    if (result != 0) pid_ = -1;
    return result == 0;
}

// Polls without blocking, every 10 ms. After a timeout pid_ is kept, so the child can be waited
// for again or killed; after success it is cleared, so a second Wait gives -1.
int ChildProcess::Wait(int timeoutMs) {
    if (pid_ <= 0) return -1;
    int status = 0;
    if (!WaitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, std::chrono::milliseconds(timeoutMs),
                   std::chrono::milliseconds(10)))
        return -1;
    pid_ = -1;
    // An ending by signal is mapped as shells do it: SIGKILL, signal 9, gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The check on pid_ matters: with pid_ at -1, the negated value would address process 1.
bool ChildProcess::Signal(int signal) { return pid_ > 0 && kill(-pid_, signal) == 0; }

void ChildProcess::Kill() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGKILL);
    int status = 0;
    // The blocking wait follows SIGKILL, which a process cannot catch or ignore, and reaps the
    // child so that no zombie stays behind.
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

ScratchFolder::ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kv_mux_XXXXXX").string();
    // mkdtemp writes the chosen name over the six X in place, so it needs a writable string. On
    // failure path_ stays empty, which the destructor and SmallDisk check for.
    if (mkdtemp(pattern.data())) path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

SmallDisk::SmallDisk(size_t bytes) {
    if (folder_.Path().empty()) return;
    ChildProcess mount;
    // The disk counts as mounted when the mount program started and exited with 0 within 10
    // seconds.
    mounted_ = mount.Start({"/bin/mount", "-t", "tmpfs", "-o", "size=" + std::to_string(bytes), "tmpfs",
                            folder_.Path().string()}) &&
               mount.Wait(10000) == 0;
}

// This body runs before the member folder_ is destroyed, so the unmount comes ahead of the
// folder's removal.
SmallDisk::~SmallDisk() {
    if (!mounted_) return;
    ChildProcess unmount;
    if (unmount.Start({"/bin/umount", "-l", folder_.Path().string()})) unmount.Wait(10000);
}

// Binds to port 0 and asks the socket which port it got. Closing the socket gives up the port, so
// nothing reserves it for the caller. A failed bind or lookup gives 0.
int FreeTcpPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    socklen_t size = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

int ReadPortFile(const std::string& path, int timeoutMs) {
    int port = 0;
    WaitUntil([&] {
        // The file is opened anew on each poll, so one that is created or filled later is noticed.
        std::ifstream file(path);
        return file >> port && port > 0;
    }, std::chrono::milliseconds(timeoutMs), std::chrono::milliseconds(20));
    return port > 0 ? port : 0;
}

namespace {

// The kernel's socket-table inodes of sockets listening on 127.0.0.1:port. Read from the table
// because a test connection would use up a one-client listener.
std::vector<std::string> ListeningInodes(int port) {
    char wanted[32];
    std::snprintf(wanted, sizeof wanted, "0100007F:%04X 00000000:0000 0A", port);
    std::vector<std::string> inodes;
    std::ifstream table("/proc/net/tcp");
    std::string line;
    while (std::getline(table, line)) {
        if (line.find(wanted) == std::string::npos) continue;
        std::istringstream fields(line);
        std::string field;
        // The inode is the tenth field of a row, so the loop leaves it in `field`.
        for (int i = 0; i < 10 && fields >> field; ++i) {}
        inodes.push_back(field);
    }
    return inodes;
}

// Open sockets appear under /proc/<pid>/fd as links reading "socket:[inode]". If that folder
// cannot be opened, as for a process that is gone, the walk is empty and the answer is false.
bool OwnsSocket(pid_t pid, const std::vector<std::string>& inodes) {
    std::error_code ignored;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ignored)) {
        const auto target = std::filesystem::read_symlink(fd.path(), ignored).string();
        for (const auto& inode : inodes)
            if (target == "socket:[" + inode + "]") return true;
    }
    return false;
}

}  // namespace

bool WaitForListener(int port, int timeoutMs) {
    return WaitUntil([&] { return !ListeningInodes(port).empty(); }, std::chrono::milliseconds(timeoutMs),
                     std::chrono::milliseconds(20));
}

bool WaitForOwnListener(ChildProcess& owner, int port, int timeoutMs) {
    bool ended = false;
    WaitUntil([&] {
        // A result of 0 or more means the child has ended and was reaped, which also sets its
        // Pid() to -1.
        ended = owner.Wait(0) >= 0;
        return ended || OwnsSocket(owner.Pid(), ListeningInodes(port));
    }, std::chrono::milliseconds(timeoutMs), std::chrono::milliseconds(20));
    return !ended && owner.Pid() > 0 && OwnsSocket(owner.Pid(), ListeningInodes(port));
}

// On success the listener is still running and belongs to the caller. A failed spawn returns 0 at
// once, without further attempts.
int StartRtmpListener(ChildProcess& listener, const std::string& file, int port) {
    // A port that was free a moment ago may be another test's listener by the time ffmpeg binds
    // it; ffmpeg then ends, and a picked port is picked again. A given port is the caller's.
    const bool pick = port == 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int tried = pick ? FreeTcpPort() : port;
        const std::string url = "rtmp://127.0.0.1:" + std::to_string(tried) + "/app/key";
        if (!listener.Start({"/usr/bin/ffmpeg", "-nostdin", "-loglevel", "error", "-listen", "1", "-timeout", "20",
                             "-i", url, "-c", "copy", "-y", file}))
            return 0;
        if (WaitForOwnListener(listener, tried)) return tried;
        // Start overwrites the process id, so the old child has to be gone before the next
        // attempt. For one that already ended this does nothing.
        listener.Kill();
        if (!pick) return 0;
    }
    return 0;
}

// Linux keeps at most 15 characters of a thread's name, so a longer `name` matches nothing.
int ThreadsNamed(const std::string& name) {
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string comm;
        std::getline(std::ifstream(task.path() / "comm"), comm);
        if (comm == name) ++count;
    }
    return count;
}

std::string ToolPath(const std::string& name) {
    const char* source = std::getenv("KV_SOURCE_DIR");
    return std::string(source ? source : ".") + "/tests/tools/" + name;
}

std::string RunCapture(const std::vector<std::string>& argv, int timeoutMs) {
    // Declared before the child, so on an early return the child is killed before its output
    // folder is removed. Output goes to a file rather than a pipe, so a child with much to say
    // cannot block while it is waited for.
    ScratchFolder folder;
    const std::string out = folder.File("stdout");
    ChildProcess child;
    // The exit status is not judged beyond having ended: output of a program that failed is still
    // returned.
    if (!child.Start(argv, out) || child.Wait(timeoutMs) < 0) return {};
    std::ifstream file(out);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The pointer leads into `streams` and holds while the ProbedFile lives and its list is unchanged.
const ProbedStream* ProbedFile::Find(const std::string& type) const {
    for (const auto& stream : streams)
        if (stream.type == type) return &stream;
    return nullptr;
}

ProbedFile Probe(const std::string& path) {
    ProbedFile probed;
    // Parsing with exceptions off turns empty or broken output into a discarded value, and the
    // result then stays unreadable.
    const auto json = nlohmann::json::parse(
        RunCapture({"/usr/bin/ffprobe", "-v", "error", "-show_format", "-show_streams", "-of", "json", path}),
        nullptr, false);
    if (json.is_discarded() || !json.contains("format")) return probed;
    probed.readable = true;
    // ffprobe writes durations and sample rates as JSON text, hence the text defaults and atof;
    // channels, width and height are JSON numbers.
    probed.duration = std::atof(json["format"].value("duration", "0").c_str());
    for (const auto& s : json.value("streams", nlohmann::json::array())) {
        ProbedStream stream;
        stream.codec = s.value("codec_name", "");
        stream.type = s.value("codec_type", "");
        stream.sampleRate = std::atoi(s.value("sample_rate", "0").c_str());
        stream.channels = s.value("channels", 0);
        stream.width = s.value("width", 0);
        stream.height = s.value("height", 0);
        stream.duration = std::atof(s.value("duration", "0").c_str());
        stream.frameRate = s.value("r_frame_rate", "");
        probed.streams.push_back(stream);
    }
    return probed;
}

// A type other than "video" selects the first audio stream. Times come in packet order, so
// reordered pictures can make them go back; a packet without a time counts as 0.
std::vector<double> PacketTimes(const std::string& path, const std::string& type) {
    const std::string select = type == "video" ? "v:0" : "a:0";
    const auto json = nlohmann::json::parse(
        RunCapture({"/usr/bin/ffprobe", "-v", "error", "-select_streams", select, "-show_entries",
                    "packet=pts_time", "-of", "json", path}),
        nullptr, false);
    std::vector<double> times;
    if (json.is_discarded()) return times;
    for (const auto& packet : json.value("packets", nlohmann::json::array()))
        times.push_back(std::atof(packet.value("pts_time", "0").c_str()));
    return times;
}

namespace {

std::vector<ProbedPacket> ProbePackets(const std::vector<std::string>& selection, const std::string& path) {
    std::vector<std::string> argv{"/usr/bin/ffprobe", "-v", "error"};
    argv.insert(argv.end(), selection.begin(), selection.end());
    argv.insert(argv.end(), {"-show_entries", "packet=codec_type,dts_time,flags", "-of", "json", path});
    const auto json = nlohmann::json::parse(RunCapture(argv), nullptr, false);
    std::vector<ProbedPacket> packets;
    if (json.is_discarded()) return packets;
    for (const auto& entry : json.value("packets", nlohmann::json::array())) {
        ProbedPacket packet;
        packet.type = entry.value("codec_type", "");
        packet.dts = std::atof(entry.value("dts_time", "0").c_str());
        // The flags are text such as "K__", where K marks a key packet.
        packet.key = entry.value("flags", "").find('K') != std::string::npos;
        packets.push_back(packet);
    }
    return packets;
}

}  // namespace

std::vector<ProbedPacket> Packets(const std::string& path) { return ProbePackets({}, path); }

ProbedPacket VideoPacketAfterSeek(const std::string& path, double seconds) {
    const auto packets =
        ProbePackets({"-select_streams", "v:0", "-read_intervals", std::to_string(seconds) + "%+#1"}, path);
    return packets.empty() ? ProbedPacket{} : packets.front();
}

// Decodes the stream to count its pictures instead of trusting the container. Gives -1 when
// probing failed, there is no video stream, or the count is absent.
int DecodedPictures(const std::string& path) {
    const auto json = nlohmann::json::parse(
        RunCapture({"/usr/bin/ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames",
                    "-show_entries", "stream=nb_read_frames", "-of", "json", path}),
        nullptr, false);
    if (json.is_discarded() || json.value("streams", nlohmann::json::array()).empty()) return -1;
    return std::atoi(json["streams"][0].value("nb_read_frames", "-1").c_str());
}

}  // namespace kvtest
