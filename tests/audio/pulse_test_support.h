#pragma once
// Helpers of the tests against the private sound server (label pulse): outside programs run by
// argument vector, and pipe sources loaded for one test.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace audiotest {

inline bool HavePulse() { return std::getenv("PULSE_SERVER") != nullptr; }

// Starts a program; its standard output goes to outFd when that is not -1.
inline pid_t Spawn(const std::vector<std::string>& args, int outFd = -1) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outFd >= 0) posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Runs a program to its end and returns what it printed.
inline std::string Run(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    pid_t pid = Spawn(args, fds[1]);
    close(fds[1]);
    std::string out;
    char buffer[256];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    return out;
}

// The rows of "pactl list short <what>" (sinks, sink-inputs, modules, ...), split at tabs.
inline std::vector<std::vector<std::string>> ShortList(const std::string& what) {
    std::vector<std::vector<std::string>> rows;
    const std::string text = Run({"pactl", "list", "short", what});
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        std::vector<std::string> fields;
        for (size_t at = start; at <= end;) {
            const size_t stop = std::min(text.find('\t', at), end);
            fields.push_back(text.substr(at, stop - at));
            at = stop + 1;
        }
        rows.push_back(std::move(fields));
        start = end + 1;
    }
    return rows;
}

// The names of the server's sinks.
inline std::vector<std::string> SinkNames() {
    std::vector<std::string> names;
    for (const auto& row : ShortList("sinks"))
        if (row.size() > 1) names.push_back(row[1]);
    return names;
}

// Writes all bytes to a FIFO opened with O_NONBLOCK; false when the reader takes nothing for
// timeoutMs (a source nobody records stops reading), so the test fails instead of hanging.
inline bool WriteWithin(int fd, const uint8_t* data, size_t size, int timeoutMs) {
    while (size > 0) {
        pollfd ready{fd, POLLOUT, 0};
        if (poll(&ready, 1, timeoutMs) <= 0) return false;
        const ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// One module of the private server, loaded for the life of the object.
class ServerModule {
public:
    ~ServerModule() {
        if (!module_.empty()) Run({"pactl", "unload-module", module_});
    }
    ServerModule(const ServerModule&) = delete;
    ServerModule& operator=(const ServerModule&) = delete;
    bool Loaded() const { return !module_.empty() && module_.find_first_not_of("0123456789") == std::string::npos; }
    const std::string& Name() const { return name_; }

protected:
    ServerModule(std::string name, const std::vector<std::string>& loadCommand) : name_(std::move(name)) {
        module_ = Run(loadCommand);
        while (!module_.empty() && (module_.back() == '\n' || module_.back() == ' ')) module_.pop_back();
    }

private:
    std::string name_;
    std::string module_;
};

// A null sink; what plays on it is heard on its monitor "<name>.monitor". Options such as
// "rate=48000", "format=float32le", "channels=6" choose its format.
class NullSink : public ServerModule {
public:
    explicit NullSink(std::string name, const std::vector<std::string>& options = {})
        : ServerModule(name, LoadCommand(name, options)) {}

private:
    static std::vector<std::string> LoadCommand(const std::string& name, const std::vector<std::string>& options) {
        std::vector<std::string> command{"pactl", "load-module", "module-null-sink", "sink_name=" + name};
        command.insert(command.end(), options.begin(), options.end());
        return command;
    }
};

// Makes a sink the server's default output while it lives; the test run's own sink afterwards.
class DefaultSink {
public:
    explicit DefaultSink(const std::string& name) { Run({"pactl", "set-default-sink", name}); }
    ~DefaultSink() { Run({"pactl", "set-default-sink", "kv_test_sink"}); }
    DefaultSink(const DefaultSink&) = delete;
    DefaultSink& operator=(const DefaultSink&) = delete;
};

// A pipe source reading the given FIFO (the server makes it).
class PipeSource : public ServerModule {
public:
    PipeSource(std::string name, const std::filesystem::path& fifo, const std::string& description)
        : ServerModule(name, {"pactl", "load-module", "module-pipe-source", "source_name=" + name,
                              "file=" + fifo.string(), "format=s16le", "rate=44100", "channels=2",
                              "source_properties=device.description=" + description}) {}
};

// 16-bit stereo ramp whose samples are never 0, so silence inserted around it is told apart,
// and whose frames all differ (the left sample counts, the right one counts its wraps).
inline std::vector<int16_t> NonZeroRamp(size_t frames) {
    std::vector<int16_t> out(frames * 2);
    for (size_t k = 0; k < frames; ++k) {
        out[2 * k] = static_cast<int16_t>(k % 32000 + 1);
        out[2 * k + 1] = static_cast<int16_t>(k / 32000 + 1);
    }
    return out;
}

}  // namespace audiotest
