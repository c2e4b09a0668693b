/*
 * Words the failures of network and file outputs, and keeps such reasons by output id until they
 * are taken. The Describe functions turn an FFmpeg error code into a sentence; NoteOutputFailure
 * stores one and TakeOutputFailure hands it out once, both under the same lock.
 */
#include "broadcast/output_failure.h"

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>

extern "C" {
#include <libavformat/avformat.h>
}

namespace bcast {
namespace {

// Reasons of outputs whose error events were never taken (an application gone) stop here.
constexpr size_t kKeptReasons = 32;

// A static inside a function is created on first use, and C++ makes that first use sound between
// threads.
std::mutex& ReasonsLock() {
    static std::mutex lock;
    return lock;
}
std::map<int32_t, std::string>& Reasons() {
    static std::map<int32_t, std::string> reasons;
    return reasons;
}

std::string ErrorText(int averror) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(averror, text, sizeof text);
    std::string lower = text;
    // The text goes into a longer message, hence the small first letter. tolower is undefined for
    // negative char values, hence the cast.
    if (!lower.empty()) lower[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[0])));
    return lower;
}

// "host:port" of the URL, the scheme's usual port when it names none; the URL's host alone
// when it has no scheme.
std::string HostAndPort(const std::string& url) {
    // The user information and path are not used, so their buffers are tiny; av_url_split cuts
    // what does not fit.
    char protocol[16] = {}, authorization[8] = {}, host[256] = {}, path[8] = {};
    int port = -1;
    av_url_split(protocol, sizeof protocol, authorization, sizeof authorization, host, sizeof host, &port, path,
                 sizeof path, url.c_str());
    if (!host[0]) return "the server";
    if (port < 0) {
        const std::string scheme = protocol;
        port = scheme == "rtmp" ? 1935 : scheme == "rtmps" || scheme == "wss" ? 443 : scheme == "ws" ? 80 : -1;
    }
    return port < 0 ? std::string(host) : std::string(host) + ":" + std::to_string(port);
}

}  // namespace

std::string DescribeNetworkFailure(int averror, const std::string& url) {
    // Messages name only host and port, so a stream key in the URL's path stays out of them.
    const std::string server = HostAndPort(url);
    switch (averror) {
    case AVERROR(ECONNREFUSED): return "connection refused by " + server;
    case AVERROR(ETIMEDOUT): return "no answer from " + server + " in time";
    case AVERROR(EHOSTUNREACH):
    case AVERROR(ENETUNREACH): return server + " cannot be reached from this computer";
    case AVERROR(ECONNRESET):
    case AVERROR(EPIPE): return server + " closed the connection (check the stream key)";
    case AVERROR(EIO): return server + " could not be reached or refused the stream (check the address and the stream key)";
    default: return ErrorText(averror) + " (" + server + ")";
    }
}

std::string DescribeFileFailure(int averror, const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    switch (averror) {
    case AVERROR(ENOSPC):
    // A used-up disk quota is reported like a full disk.
    case AVERROR(EDQUOT): return "the disk holding " + folder + " is full";
    case AVERROR(EACCES):
    case AVERROR(EPERM):
    case AVERROR(EROFS): return "no permission to write into " + folder;
    case AVERROR(ENOENT): return "the folder " + folder + " does not exist";
    default: return ErrorText(averror) + " (" + path + ")";
    }
}

void NoteOutputFailure(int32_t id, std::string reason) {
    std::lock_guard<std::mutex> guard(ReasonsLock());
    auto& reasons = Reasons();
    // A second reason for the same id replaces the first. The map is ordered by id, so a 33rd
    // entry pushes out the lowest id.
    reasons[id] = std::move(reason);
    while (reasons.size() > kKeptReasons) reasons.erase(reasons.begin());
}

std::string TakeOutputFailure(int32_t id) {
    std::lock_guard<std::mutex> guard(ReasonsLock());
    auto found = Reasons().find(id);
    if (found == Reasons().end()) return {};
    // The text is moved out before its entry is erased; a second call for the id gives an empty
    // string.
    std::string reason = std::move(found->second);
    Reasons().erase(found);
    return reason;
}

}  // namespace bcast
