// Snapshots through action 20: the canvas gets the path of its next frame in the snapshot folder
// and its thread writes the JPEG; with Ctrl held the folder opens and nothing is taken.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <thread>

#include "app_fixture.h"
#include "base/app_folders.h"
#include "base/preview_window_ref.h"
#include "base/protocol/codes.h"
#include "platform/ui/preview_sink.h"
#include "tests/app/commands/null_preview_sink.h"
#include "platform/ui/recording_shell.h"
#include "platform/ui/shell.h"
#include "video/compositor/canvas.h"
#include "tests/tools/wait_for.h"

using namespace kestrava;
namespace fs = std::filesystem;

namespace {

constexpr platform::ui::WindowHandle kPreview = 7;

using NullSink = kvtest::NullPreviewSink;

std::shared_ptr<platform::ui::IPreviewSink> Provide(platform::ui::WindowHandle window) {
    static const auto sink = std::make_shared<NullSink>();
    return window == kPreview ? sink : nullptr;
}

// Made before the application object, which reads the key through it.
struct ControlKey {
    bool held = false;
};

struct SnapshotFixture : ControlKey, kvtest::AppFixture {
    SnapshotFixture() : AppFixture(Services()) {}

    kestrava::AppServices Services() {
        kestrava::AppServices services;
        services.isControlHeld = [this] { return held; };
        return services;
    }
    // The path the canvas holds for its next frame (taken from it); empty for none.
    std::string PendingPath() { return Canvas().takeSnapshotPath(); }
    void Snapshot() { EXPECT_EQ(Action(ACTION_TAKE_SNAPSHOT, nullptr), 0); }
};

const std::regex kSnapshotName(R"(\d{14}\.jpg)");

TEST_F(SnapshotFixture, TheDefaultFolderIsMadeAndTheNextFrameNamedByTheLocalTime) {
    const fs::path folder = DefaultSnapshotFolder();
    fs::remove_all(folder);
    Snapshot();
    EXPECT_TRUE(fs::is_directory(folder));
    const fs::path path = PendingPath();
    EXPECT_EQ(path.parent_path(), folder);
    EXPECT_TRUE(std::regex_match(path.filename().string(), kSnapshotName)) << path;
    EXPECT_FALSE(Project().changed);
}

TEST_F(SnapshotFixture, TheStoredFolderIsUsedAndMadeWhenMissing) {
    const fs::path chosen = home.Root() / "shots" / "today";
    app->Options().ValueRef("snap_path") = chosen.string();
    Snapshot();
    EXPECT_TRUE(fs::is_directory(chosen));
    EXPECT_EQ(fs::path(PendingPath()).parent_path(), chosen);
}

TEST_F(SnapshotFixture, WithControlHeldTheFolderOpensAndNothingIsTaken) {
    platform::ui::RecordingShell shell;
    held = true;
    Snapshot();
    EXPECT_FALSE(Canvas().snapshotPending());
    const platform::ui::ShellCommand open{platform::ui::kXdgOpen, {DefaultSnapshotFolder()}};
    EXPECT_EQ(shell.Commands(), std::vector<platform::ui::ShellCommand>{open});
}

// The canvas thread writes the frame once a renderer reads the canvas back; two snapshots in one
// second name one file.
TEST_F(SnapshotFixture, TheCanvasThreadWritesOneJpegPerSecond) {
    platform::ui::SetPreviewSinkProvider(&Provide);
    PreviewWindowRef preview{"", kPreview};
    Action(ACTION_ATTACH_PREVIEW_WINDOW, &preview);
    ASSERT_NE(ActiveContext().createRenderer(vcapture::kRendererMemory), nullptr);
    const fs::path folder = DefaultSnapshotFolder();
    fs::remove_all(folder);
    Snapshot();
    Snapshot();
    kvtest::WaitUntil([&] { return !Canvas().snapshotPending(); });
    platform::ui::SetPreviewSinkProvider(nullptr);
    ASSERT_FALSE(Canvas().snapshotPending());
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(std::regex_match(files[0].filename().string(), kSnapshotName));
    std::ifstream jpeg(files[0], std::ios::binary);
    EXPECT_EQ(jpeg.get(), 0xFF);  // the JPEG start-of-image mark
    EXPECT_EQ(jpeg.get(), 0xD8);
}

}  // namespace
