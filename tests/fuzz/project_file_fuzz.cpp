// The project file's whole load path: the XML reader, then every element the project reads.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <tuple>

#include "base/kv_except.h"
#include "broadcast/preset_store.h"
#include "platform/audio/fake_backend.h"
#include "project/project.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/project/scene_fakes.h"

namespace {

// A load adds the file's presets to the process-wide store and replaces its restream preset:
// each input starts from the same store, so every finding reproduces on its own.
class PresetStoreSnapshot {
public:
    PresetStoreSnapshot() : count_(GetStreamPresets().size()), restream_(GetRestreamPreset()) {}
    ~PresetStoreSnapshot() {
        while (GetStreamPresets().size() > count_) RemoveStreamPreset(count_);
        GetRestreamPreset() = restream_;
    }

private:
    size_t count_;
    StreamPreset restream_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kvfuzz::UseScratchHome();
    // Every scene of a load makes an audio context and a speaker output, which with the sound
    // server's client meant connection attempts and a playback buffer per scene: most of a run's
    // cost, and none of it reading the file. The in-memory backend answers at once.
    platform::audio::SetBackend(std::make_shared<platform::audio::FakeAudioBackend>());
    // Scenes get a video context whose canvas has an effect with a property of every type, so
    // the effect rules are reached too.
    kestrava::SetSceneVideoFactory([] {
        auto video = std::make_shared<kvtest::VideoCalls>();
        video->canvas.hasEffects = true;
        kestrava::EffectRecord& effect = video->canvas.effects.emplace_back();
        effect.name = "Brightness";
        for (const auto& [name, type, defaultValue] : {std::tuple{"level", 0, 0}, {"gain", 1, 0x3F800000},
                                                     {"transition", 2, -1}, {"tint", 3, 0}, {"items", 4, -1}}) {
            kestrava::EffectPropertyRecord& property = effect.properties.emplace_back();
            property.name = name;
            property.type = type;
            property.defaultValue = property.value = defaultValue;
        }
        return new kvtest::FakeVideo(video);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = kvfuzz::WriteScratchFile("project.xml", data, size).string();
    const PresetStoreSnapshot presets;
    CProject project;
    try {
        project.Load(file);
    } catch (const CKVExcept&) {
        // A file the XML reader refuses: the load's own answer to it.
    } catch (const std::logic_error& e) {
        // A number the element readers cannot take, with the texts of the standard conversions
        // they stand for (project/number_text.h); any other logic error is a finding.
        const std::string_view what = e.what();
        if (!what.starts_with("invalid sto") && !what.ends_with("argument out of range")) throw;
    }
    return 0;
}
