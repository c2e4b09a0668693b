/*
 * Turns a fixed table of encoder options into complete stream settings. The inventory overload
 * asks for the adapters' names, has them matched to encoder names and passes those to the overload
 * that searches the table. Each result is a fresh copy, so callers can change it without touching
 * the table.
 */
#include "broadcast/restream/restream_candidates.h"

#include <utility>

#include "base/str_dict.h"
#include "broadcast/engine/hardware_inventory.h"

namespace bcast {
namespace {

using Options = std::vector<std::pair<const char*, const char*>>;

struct Candidate {
    const char* encoder;
    Options options;
};

// The order matters: the hardware entries come first and libx264 last, as the search stops before
// kSoftwareCandidate and falls back to that index.
const std::vector<Candidate>& Candidates() {
    static const std::vector<Candidate> candidates = {
        {"h264_nvenc",
         {{"preset", "medium"}, {"profile", "high"}, {"b", "5000K"}, {"cbr", "true"}, {"rc", "cbr"},
          {"g", "60"}, {"minrate", "5000K"}, {"maxrate", "5000K"}, {"bufsize", "6000K"}}},
        {"h264_amf",
         {{"usage", "lowlatency"}, {"quality", "balanced"}, {"profile", "high"}, {"b", "5000K"},
          {"rc", "cbr"}, {"g", "60"}}},
        {"h264_qsv",
         {{"preset", "medium"}, {"profile", "high"}, {"b", "5000K"}, {"maxrate", "5000K"},
          {"bufsize", "6000K"}, {"g", "60"}}},
        {"libx264",
         {{"preset", "veryfast"}, {"tune", "zerolatency"}, {"profile", "high"}, {"b", "3500K"},
          {"minrate", "3500K"}, {"maxrate", "3500K"}, {"bufsize", "5000K"}, {"g", "60"}}},
    };
    return candidates;
}

// Index of the libx264 entry above; it has to change with the table when a hardware entry is added
// or removed.
constexpr size_t kSoftwareCandidate = 3;

StreamSettings SettingsOf(const Candidate& candidate, const std::string& url) {
    StreamSettings settings;
    settings.url = url;
    settings.formatName = "";
    settings.format.width = 1280;
    settings.format.height = 720;
    // 3000 / 100 is 30 frames per second, so the table's "g" of 60 puts at most two seconds
    // between keyframes.
    settings.format.frameRateNum = 3000;
    settings.format.frameRateDen = 100;
    settings.videoCodec = candidate.encoder;
    for (const auto& [name, value] : candidate.options) AssignCString(settings.videoOptions.Set(name), value);
    // The audio encoder takes its sample rate and channels from the engine's format.
    settings.audioCodec = "libfdk_aac";
    return settings;
}

}  // namespace

std::vector<StreamSettings> RestreamEncoderCandidates(const std::string& url) {
    std::vector<StreamSettings> all;
    for (const Candidate& candidate : Candidates()) all.push_back(SettingsOf(candidate, url));
    return all;
}

StreamSettings ChooseRestreamCandidate(const std::vector<std::string>& encoderNames, const std::string& url) {
    const auto& candidates = Candidates();
    // The caller's order outranks the table's: {"h264_qsv", "h264_nvenc"} picks h264_qsv. Names
    // not in the table are skipped, and an empty list goes straight to libx264.
    for (const std::string& name : encoderNames)
        for (size_t index = 0; index < kSoftwareCandidate; ++index)
            if (name == candidates[index].encoder) return SettingsOf(candidates[index], url);
    return SettingsOf(candidates[kSoftwareCandidate], url);
}

StreamSettings ChooseRestreamCandidate(HardwareInventory& inventory, const std::string& url) {
    std::vector<std::string> adapters;
    inventory.GetVideoControllerNames(adapters);
    std::vector<std::string> encoders;
    // Fills `encoders` from the adapter names; if nothing matches, the list stays empty and the
    // software candidate is used.
    MatchGpuVendors(adapters, encoders);
    return ChooseRestreamCandidate(encoders, url);
}

}  // namespace bcast
