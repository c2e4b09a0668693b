#include "broadcast/engine/mux_destination.h"

#include <mutex>
#include <string_view>

#include "broadcast/engine/ffmpeg.h"
#include "broadcast/engine/engine.h"
#include "broadcast/url_mask.h"

namespace bcast {
namespace {

std::mutex& CaLock() {
    static std::mutex lock;
    return lock;
}
std::string& CaFile() {
    static std::string path;
    return path;
}

constexpr const char* kReadWriteTimeout = "5000000";  // microseconds
constexpr const char* kFragmentMicroseconds = "1000000";

}  // namespace

void SetOutputCaFile(std::string path) {
    std::lock_guard<std::mutex> guard(CaLock());
    CaFile() = std::move(path);
}

std::string OutputCaFile() {
    std::lock_guard<std::mutex> guard(CaLock());
    return CaFile();
}

std::vector<std::pair<std::string, std::string>> NetworkOpenOptions() {
    std::vector<std::pair<std::string, std::string>> options{
        {"rw_timeout", kReadWriteTimeout},
        {"protocol_whitelist", kNetworkProtocols},
        {"tls_verify", "1"},
    };
    if (std::string ca = OutputCaFile(); !ca.empty()) options.emplace_back("ca_file", ca);
    return options;
}

std::vector<std::pair<std::string, std::string>> ContainerHeaderOptions(const AVOutputFormat* format) {
    // The MP4 family is the one muxer with these flags.
    const AVClass* muxerClass = format ? format->priv_class : nullptr;
    if (!muxerClass || !av_opt_find(&muxerClass, "movflags", nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ)) return {};
    // The index goes with each fragment instead of at the end: a fragment at every key frame
    // and at least one a second, each handed to the system as soon as it is complete (the file
    // layer would otherwise hold 256 KiB back), so a cut loses about a second. After a clean stop
    // the whole index goes into one movie header (FinishFragmentedMp4).
    return {{"movflags", "+frag_keyframe+empty_moov"},
            {"frag_duration", kFragmentMicroseconds},
            {"flush_packets", "1"}};
}

MuxDestination ChooseMuxDestination(const std::string& url, const std::string& outputFormatName,
                                    bool restream) {
    MuxDestination d;
    if (url.empty()) {
        d.path = "default.mp4";
    } else if (ClassifyOutputUrl(url.c_str()) == 1) {
        d.kind = DestinationKind::kStream;
        d.path = url;
        d.formatName = "flv";
    } else if (url.compare(0, 4, "tee:") == 0) {
        d.kind = DestinationKind::kTee;
        d.path = url.substr(4);
        d.formatName = "tee";
    } else {
        d.kind = ClassifyOutputUrl(url.c_str()) == 2 ? DestinationKind::kWebSocket
                                                     : DestinationKind::kFile;
        d.path = url;
    }
    if (!url.empty() && !outputFormatName.empty()) d.formatName = outputFormatName;
    // A WebSocket has no file name to guess from: FLV, as for the other live outputs.
    if (d.kind == DestinationKind::kWebSocket && d.formatName.empty() &&
        !av_guess_format(nullptr, d.path.c_str(), nullptr))
        d.formatName = "flv";

    d.openUrl = d.path;
    d.options.emplace_back("rw_timeout", kReadWriteTimeout);
    if (d.StreamFlag() || restream) d.options = NetworkOpenOptions();

    char protocol[8] = {}, authorization[100] = {}, host[256] = {}, path[1024] = {};
    int port = -1;
    av_url_split(protocol, sizeof protocol, authorization, sizeof authorization, host, sizeof host,
                 &port, path, sizeof path, d.path.c_str());
    if (d.StreamFlag() && std::string_view(path).starts_with("/cams/")) {
        // Ingest servers of this kind take the whole path as the application name.
        const size_t hostAt = host[0] ? d.path.find(host) : std::string::npos;
        if (hostAt != std::string::npos) d.openUrl = d.path.substr(0, hostAt + std::string(host).size());
        d.options.emplace_back("rtmp_app", path + 1);
        d.options.emplace_back("rtmp_playpath", "");
    }
    d.shownName = d.kind == DestinationKind::kFile && !restream ? d.path : MaskStreamUrl(d.path);
    return d;
}

}  // namespace bcast
