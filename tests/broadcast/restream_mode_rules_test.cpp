// The restream mode's own rules, without a backend: which ingest addresses the engine accepts
// and which encoder configuration streams to the backend when no restream settings were given.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "broadcast/engine/hardware_inventory.h"
#include "broadcast/restream/ingest_scheme.h"
#include "broadcast/restream/restream_candidates.h"

namespace {

// Turns the dictionary into a vector of pairs in stored order, so an EXPECT_EQ on it checks the
// order of the options as well as their keys and values.
std::vector<std::pair<std::string, std::string>> OptionsOf(const CStrDict& options) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (size_t i = 0; i < options.Count(); ++i) pairs.emplace_back(options.At(i).key, options.At(i).value);
    return pairs;
}

TEST(IngestScheme, OnlyStreamingSchemesAreAccepted) {
    const struct {
        const char* url;
        bool accepted;
    } cases[] = {
        {"rtmp://127.0.0.1/live/key", true},     {"RTMPS://ingest.example:443/app/key", true},
        {"ws://127.0.0.1:8080/live", true},      {"WsS://ingest.example/live", true},
        {"file:///tmp/stolen.flv", false},       {"/tmp/stolen.flv", false},
        {"http://ingest.example/live", false},   {"tee:[f=flv]rtmp://a/b|/tmp/x.flv", false},
        {"rtmpt://ingest.example/app", false},   {"rtmp:/127.0.0.1/live", false},
        {"rtmp", false},                         {"", false},
        {"://rtmp", false},                      {"concat:rtmp://a|file:/etc/passwd", false},
    };
    for (const auto& c : cases) EXPECT_EQ(bcast::IsAcceptedIngestUrl(c.url), c.accepted) << c.url;
}

// The three hardware encoders come first and libx264 last. Each entry is checked whole, so a
// change to an option, its position or the shared format has to be made here too.
TEST(RestreamCandidates, FourConfigurationsInPreferenceOrder) {
    const auto candidates = bcast::RestreamEncoderCandidates("wss://api.example/ws");
    ASSERT_EQ(candidates.size(), 4u);
    // Entry i belongs to encoders[i] and candidates[i]. The pairs stand in the order the candidate
    // adds them; the software entry asks for 3500K where the hardware ones ask for 5000K.
    const std::vector<std::vector<std::pair<std::string, std::string>>> options = {
        {{"preset", "medium"}, {"profile", "high"}, {"b", "5000K"}, {"cbr", "true"}, {"rc", "cbr"}, {"g", "60"},
         {"minrate", "5000K"}, {"maxrate", "5000K"}, {"bufsize", "6000K"}},
        {{"usage", "lowlatency"}, {"quality", "balanced"}, {"profile", "high"}, {"b", "5000K"}, {"rc", "cbr"},
         {"g", "60"}},
        {{"preset", "medium"}, {"profile", "high"}, {"b", "5000K"}, {"maxrate", "5000K"}, {"bufsize", "6000K"},
         {"g", "60"}},
        {{"preset", "veryfast"}, {"tune", "zerolatency"}, {"profile", "high"}, {"b", "3500K"}, {"minrate", "3500K"},
         {"maxrate", "3500K"}, {"bufsize", "5000K"}, {"g", "60"}},
    };
    const char* encoders[] = {"h264_nvenc", "h264_amf", "h264_qsv", "libx264"};
    // The size was asserted to be 4 above, so the index stays inside both expectation arrays.
    for (size_t i = 0; i < candidates.size(); ++i) {
        const StreamSettings& c = candidates[i];
        // Names the encoder in a failure message, since the index alone would not tell which
        // candidate differs.
        SCOPED_TRACE(encoders[i]);
        EXPECT_EQ(c.url, "wss://api.example/ws");
        EXPECT_EQ(c.formatName, "");
        // The format is the same for each candidate, 1280 x 720, so the choice of encoder never
        // changes the picture size.
        EXPECT_EQ(c.format, (StreamFormat{1280, 720, 3000, 100, 0, 0, 0}));
        EXPECT_EQ(c.videoCodec, encoders[i]);
        EXPECT_EQ(OptionsOf(c.videoOptions), options[i]);
        EXPECT_EQ(c.audioCodec, "libfdk_aac");
        EXPECT_EQ(c.audioOptions.Count(), 0u);
    }
}

// Names that belong to no hardware candidate are passed over: "h264_vaapi" alone ends at libx264,
// and an empty name before "h264_qsv" still gives "h264_qsv". Duplicates change nothing, and an
// empty list gives the software encoder.
TEST(RestreamCandidates, TheFirstWorkingHardwareEncoderIsChosenElseX264) {
    const struct {
        std::vector<std::string> encoders;
        const char* chosen;
    } cases[] = {
        {{}, "libx264"},
        {{"h264_qsv"}, "h264_qsv"},
        {{"h264_amf", "h264_qsv"}, "h264_amf"},
        {{"h264_nvenc", "h264_nvenc", "h264_qsv"}, "h264_nvenc"},
        {{"h264_vaapi"}, "libx264"},
        {{"libx264"}, "libx264"},
        {{"", "h264_qsv"}, "h264_qsv"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bcast::ChooseRestreamCandidate(c.encoders, "ws://a").videoCodec, c.chosen) << c.chosen;
}

// The adapters whose encoder passes its test encode decide; an adapter whose encoder fails, or
// one of no known vendor, counts for nothing.
TEST(RestreamCandidates, TheCandidateFollowsTheAdapterList) {
    // The second case lists the Intel adapter first and still expects h264_nvenc, so with several
    // working encoders the candidates' order decides and not the adapters'. In the fifth case
    // h264_qsv would pass its probe, but no listed adapter leads to it, so libx264 is chosen.
    const struct {
        std::vector<std::string> adapters;
        std::set<std::string> working;
        const char* chosen;
    } cases[] = {
        {{"Intel(R) UHD Graphics 630"}, {"h264_qsv"}, "h264_qsv"},
        {{"Intel(R) UHD Graphics 630", "NVIDIA GeForce GTX 1060"}, {"h264_qsv", "h264_nvenc"}, "h264_nvenc"},
        {{"AMD Radeon RX 580", "Intel(R) UHD"}, {"h264_amf", "h264_qsv"}, "h264_amf"},
        {{"NVIDIA GeForce GTX 1060"}, {}, "libx264"},
        {{"Microsoft Basic Display Adapter"}, {"h264_qsv"}, "libx264"},
        {{}, {}, "libx264"},
    };
    for (const auto& c : cases) {
        // All the sources are replaced, so the result depends on the case alone and not on the
        // machine running the test. The inventory is built anew per case, which keeps one case's
        // probe results out of the next.
        bcast::HardwareSources sources;
        sources.hypervisorPresent = [] { return false; };
        // The lambdas here hold c by reference, which is valid because the inventory that calls
        // them ends with the same loop pass.
        sources.adapterNames = [&](uint32_t*) { return std::optional<std::vector<std::string>>(c.adapters); };
        sources.openClPlatformNames = [] { return std::vector<std::string>{}; };
        sources.osVersion = [] { return std::string("6.1"); };
        // Takes the place of the test encode: an encoder works exactly when the case lists it.
        sources.probeEncoder = [&](const std::string& encoder) { return c.working.count(encoder) > 0; };
        sources.markEncoderAvailable = [](const std::string&) {};
        sources.log = [](const std::string&) {};
        bcast::HardwareInventory inventory(sources);
        EXPECT_EQ(bcast::ChooseRestreamCandidate(inventory, "ws://a").videoCodec, c.chosen) << c.chosen;
    }
}

}  // namespace
