// A project file written by another version: what this version does not read (attributes,
// elements, an effect, a source of an unknown type) stays in place through a load and a save,
// and what the user changes or removes is written anew.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "audio/audio_context.h"
#include "audio/audio_sources.h"
#include "preset_store_fixture.h"
#include "project/project.h"
#include "scene_fakes.h"
#include "scene_file_support.h"

namespace fs = std::filesystem;

namespace {

const fs::path kOtherVersion = "tests/project/data/other_version.xml";

// What only the other version writes, one piece at each level of the file.
const char* const kUnknown[] = {
    "theme=\"dark\"",  "<x:layout x:grid=\"12\">", "<x:cell span=\"2\">left</x:cell>", "color=\"#ff0000\"",
    "hdr=\"0\"",       "name=\"quality\"",         "name=\"Glow\"",                      "opacity=\"0.8\"",
    "blend=\"add\"",   "name=\"Sepia\"",           "<x:anchor corner=\"top-left\">",     "name=\"Hologram\"",
    "<hologram depth=\"3\">deep</hologram>",       "gate=\"-40\"",                       "<lights count=\"2\">",
    "sound=\"on\"",    "<x:footer>",
};

void Replace(std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

class KeptElementsTest : public kvtest::PresetStoreTest {
protected:
    void SetUp() override {
        kvtest::PresetStoreTest::SetUp();
        file_ = (dir_ / "other.xml").string();
        fs::copy_file(kvtest::SourceDir() / kOtherVersion, file_);
        // The canvas effect this version has; "Glow" it has not.
        kestrava::EffectRecord& blur = fakes_.newCanvas.effects.emplace_back();
        blur.name = "Blur";
        blur.properties.emplace_back().name = "radius";
        fakes_.newCanvas.hasEffects = true;
    }
    // Loads the file and rebuilds its sources as the core does.
    void Load(CProject& project) {
        ASSERT_TRUE(project.Load(file_));
        kvtest::RestoreSources(project, fakes_);
    }
    kvtest::VideoCalls& Video() { return *fakes_.videos.back(); }

    std::string file_;
    kvtest::SceneFakes fakes_;
    platform::sys::ManualClock clock_{int64_t{1000} * 1000000};
};

}  // namespace

TEST_F(KeptElementsTest, AFileFromAnotherVersionIsWrittenBackByteForByteApartFromTheUsersChanges) {
    CProject project(clock_);
    Load(project);
    // The source of an unknown type is not shown.
    ASSERT_EQ(Video().sources.size(), 1u);
    EXPECT_EQ(Video().sources[0].desc.name, "Logo");
    // The user renames the scene and sets the microphone's level on its mixer row.
    project.scenes[0]->name = "Stage 2";
    acapture::CAudioContext& audio = *project.scenes[0]->audioContext;
    audio.getMixer()->setVolume(audio.getSources()->at(0)->getTrackId(), 0.55f);
    ASSERT_TRUE(project.Save(true, std::nullopt));

    std::string want = kvtest::ReadFile(kvtest::SourceDir() / kOtherVersion);
    Replace(want, "name=\"Stage\"", "name=\"Stage 2\"");
    Replace(want, "volume=\"40\"", "volume=\"55\"");
    EXPECT_EQ(kvtest::ReadFile(file_), want);
}

TEST_F(KeptElementsTest, WhatTheUserRemovesGoesWithItsUnknownPartsAndTheRestStays) {
    const auto removePicture = [](CProject&, kvtest::VideoCalls& video) { video.sources.clear(); };
    struct Case {
        const char* name;
        std::function<void(CProject&, kvtest::VideoCalls&)> change;
        std::vector<std::string> gone;
    } cases[] = {
        {"a second save", [](CProject& p, kvtest::VideoCalls&) { ASSERT_TRUE(p.Save(true, std::nullopt)); }, {}},
        {"the picture removed", removePicture, {"name=\"Logo\"", "opacity=\"0.8\"", "<x:anchor corner=\"top-left\">", "name=\"Sepia\"", "blend=\"add\""}},
        {"the microphone removed", [](CProject& p, kvtest::VideoCalls&) { p.scenes[0]->audioContext->getSources()->clear(); },
         {"name=\"Mic\"", "gate=\"-40\""}},
        {"saved under another name, which renews the scene ids",
         [this](CProject& p, kvtest::VideoCalls&) {
             file_ = (dir_ / "renamed.xml").string();
             ASSERT_TRUE(p.SaveAs(file_));
         },
         {"0b7e6f1c-2a6e-4c55-9a43-000000000001"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        file_ = (dir_ / "other.xml").string();
        fs::copy_file(kvtest::SourceDir() / kOtherVersion, file_, fs::copy_options::overwrite_existing);
        CProject project(clock_);
        Load(project);
        c.change(project, Video());
        if (file_ == (dir_ / "other.xml").string()) ASSERT_TRUE(project.Save(true, std::nullopt));
        const std::string text = kvtest::ReadFile(file_);
        for (const std::string& piece : c.gone) {
            EXPECT_EQ(text.find(piece), std::string::npos) << piece;
        }
        for (const char* piece : kUnknown) {
            bool removed = false;
            for (const std::string& gone : c.gone) removed = removed || gone == piece;
            if (!removed) {
                EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
            }
        }
    }
}
