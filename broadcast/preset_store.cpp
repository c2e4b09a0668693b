/*
 * Holds the presets in one function-local static that is built on first use. The front of the list
 * serves as the automatic preset: the hardware choice writes its encoder there once, and the
 * restream preset is copied from it and compared with it. The public functions take the store's
 * lock, while MakeDefaultRestream relies on its caller holding it.
 */
#include "broadcast/preset_store.h"

#include "broadcast/gpu_detection.h"

namespace {

EncoderSettings AacAudio() { return EncoderSettings{"libfdk_aac", {}, "", {}}; }

EncoderSettings CbrVideo(const char* encoder, std::vector<EncoderOption> modeOptions) {
    return EncoderSettings{encoder, {}, "CBR", std::move(modeOptions)};
}

std::vector<StreamPreset> BuiltInPresets() {
    const std::pair<int32_t, int32_t> size{1280, 720};
    const EncoderOption nvencPreset = ChoiceOption(
        "Preset", "preset", {"default", "slow", "medium", "fast", "hp", "hq", "bd", "ll", "llhq", "llhp"}, 5);
    const EncoderOption amfUsage =
        ChoiceOption("Usage", "usage", {"transcoding", "ultralowlatency", "lowlatency", "webcam"}, 3);
    const EncoderOption qsvPreset =
        ChoiceOption("Preset", "preset", {"veryfast", "faster", "fast", "medium", "slow", "slower", "veryslow"}, 0);
    const EncoderOption qsvBitrate = NumberOption("Bitrate", "b", 4000, kUnitKilobits);
    // The first entry has to stay first, as the code below reads presets[0] and front() as the
    // automatic preset. Its libx264 remains when no hardware encoder is chosen.
    return {
        StreamPreset("", "", size, 30.0f, AacAudio(), CbrVideo("libx264", {})),
        StreamPreset("Hardware 720p30 :: Nvidia NVENC H.264", "-01", size, 30.0f, AacAudio(),
                     CbrVideo("h264_nvenc", {nvencPreset})),
        StreamPreset("Hardware 720p30 :: AMD H.264", "-04", size, 30.0f, AacAudio(), CbrVideo("h264_amf", {amfUsage})),
        StreamPreset("Hardware 720p30 :: Intel QSV H.264", "-02", size, 30.0f, AacAudio(),
                     CbrVideo("h264_qsv", {qsvPreset, qsvBitrate})),
        StreamPreset("Software 720p30 ::  H.264", "-03", size, 30.0f, AacAudio(), CbrVideo("libx264", {})),
    };
}

struct Store {
    CriticalSection lock;
    std::vector<StreamPreset> presets = BuiltInPresets();
    StreamPreset restream;
    // Cleared by the first call that sees at least two schemas, even if none is chosen, so later
    // edits of the automatic preset's encoder are not overwritten.
    bool hardwareChoicePending = true;
};

Store& TheStore() {
    static Store store;
    return store;
}

// Filled before main, as the list is meant to be complete before anyone reads it.
[[maybe_unused]] const bool kStoreBuilt = (TheStore(), true);

// The restream preset as a copy of the automatic preset (an empty one should the list be empty).
void MakeDefaultRestream(Store& store) {
    store.restream = store.presets.empty() ? StreamPreset() : store.presets.front();
    // GetRestreamPreset tests this SID; a copy left with some other one would be rebuilt on each
    // call, losing changes made in place.
    store.restream.sid = "default";
}

}  // namespace

CriticalSection& StreamPresetLock() { return TheStore().lock; }

std::string ChooseHardwareEncoder(const std::vector<EncoderInfo>& videoSchemas) {
    std::string chosen;
    for (const EncoderInfo& schema : videoSchemas) {
        if (!schema.available || schema.codecName == "libx264") continue;
        // A later match replaces an earlier one: with h264_qsv and then h264_amf available,
        // h264_amf is returned.
        chosen = schema.codecName;
        if (chosen == "h264_nvenc") break;
    }
    return chosen;
}

std::vector<StreamPreset>& GetStreamPresets() {
    // Runs before the lock is taken, so detection does not hold up other users of the store.
    DetectGpuEncoders();
    Store& store = TheStore();
    CAutoLock lock(store.lock);
    const std::vector<EncoderInfo>& schemas = VideoEncoderSchemas();
    // With fewer than two schemas the choice stays pending and the next call tries again.
    if (store.hardwareChoicePending && schemas.size() >= 2) {
        store.hardwareChoicePending = false;
        std::string encoder = ChooseHardwareEncoder(schemas);
        if (!encoder.empty() && !store.presets.empty()) {
            store.presets[0].video.encoder = encoder;
            store.restream.video.encoder = encoder;
        }
    }
    // The lock is released on return, so a caller using the reference needs StreamPresetLock
    // itself: an append may move the elements.
    return store.presets;
}

size_t AddStreamPreset(const StreamPreset& preset) {
    Store& store = TheStore();
    CAutoLock lock(store.lock);
    bool listed = false;
    for (const StreamPreset& p : store.presets) listed = listed || p.sid == preset.sid;
    // The listed preset wins: one with the same SID is neither replaced nor updated.
    if (!listed) store.presets.push_back(preset);
    return store.presets.size();
}

size_t RemoveStreamPreset(size_t position) {
    Store& store = TheStore();
    CAutoLock lock(store.lock);
    // Removing position 0 hands the automatic role to the next preset, since that role belongs to
    // whichever is in front.
    if (position < store.presets.size()) store.presets.erase(store.presets.begin() + static_cast<ptrdiff_t>(position));
    return position;
}

StreamPreset& GetRestreamPreset() {
    Store& store = TheStore();
    CAutoLock lock(store.lock);
    if (store.restream.sid != "default" && store.restream.sid != "custom") MakeDefaultRestream(store);
    return store.restream;
}

void SetRestreamPreset(const StreamPreset& preset) {
    Store& store = TheStore();
    CAutoLock lock(store.lock);
    store.restream = preset;
    const StreamPreset automatic = store.presets.empty() ? StreamPreset() : store.presets.front();
    // Name and SID are left out, so a differently named preset with equal settings still counts as
    // "default".
    bool same = preset.frameRate == automatic.frameRate && preset.width == automatic.width &&
                preset.height == automatic.height && preset.video == automatic.video &&
                preset.audio == automatic.audio;
    store.restream.sid = same ? "default" : "custom";
}

void NameRestreamPreset() {
    Store& store = TheStore();
    CAutoLock lock(store.lock);
    // Checked before the copy, which would otherwise replace a named preset's settings.
    if (!store.restream.name.empty()) return;
    MakeDefaultRestream(store);
    // Set after the copy, because that overwrites the name too.
    store.restream.name = "Restream";
}
