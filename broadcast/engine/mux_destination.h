#pragma once
// Where an output's muxer writes: the container format, what the container is created for,
// what is opened and with which options, and how the destination appears in log lines.
#include <string>
#include <utility>
#include <vector>

struct AVOutputFormat;

namespace bcast {

enum class DestinationKind {
    kFile,       // a local file (recordings); the format is guessed from the name when not given
    kStream,     // RTMP/RTMPS through the codec library's network protocols
    kTee,        // the "tee" muxer: it opens its own slaves
    kWebSocket,  // ws:// or wss:// through our own I/O writer
};

// The network protocols an output may reach: no URL of a stream may make the library write a
// local file.
inline constexpr const char* kNetworkProtocols =
    "rtmp,rtmps,rtmpt,rtmpts,ffrtmphttp,tcp,tls,http,https,httpproxy";

struct MuxDestination {
    DestinationKind kind = DestinationKind::kFile;
    std::string formatName;  // empty: guessed from the path
    std::string path;        // what the container is created for
    std::string openUrl;     // what is opened: the path, or the URL cut for "/cams/" paths
    std::vector<std::pair<std::string, std::string>> options;  // open options, in order
    std::string shownName;   // the destination as log lines write it (keys masked)

    bool StreamFlag() const { return kind == DestinationKind::kStream || kind == DestinationKind::kTee; }
};

// `restream`: the output belongs to the restream configuration; its URL comes from the backend
// and is held to the network protocols too.
MuxDestination ChooseMuxDestination(const std::string& url, const std::string& outputFormatName,
                                    bool restream);

// The CA file that TLS outputs (RTMPS, wss) verify servers against; empty: the system store.
void SetOutputCaFile(std::string path);
std::string OutputCaFile();

// Options for any network open: time-out, protocol whitelist, server certificate check.
std::vector<std::pair<std::string, std::string>> NetworkOpenOptions();

// Header options for the container: for MP4 and its kin, a fragmented file, so that whatever
// reached the disk stays playable when the program dies or the disk fills before the trailer
// (a clean stop then gives the file its complete movie header: mp4_finish.h). Empty for other
// containers.
std::vector<std::pair<std::string, std::string>> ContainerHeaderOptions(const AVOutputFormat* format);

}  // namespace bcast
