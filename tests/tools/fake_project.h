#pragma once
// The project model of a fake core for UI tests: a real CProject whose scenes carry fixed UUID
// ids, answering CMD_GET_PROJECT, the scene actions (add, delete, activate) the way the core
// changes the project, the scene-source list per scene, the preview-window actions (an attached
// window of a scene with video gets one frame presented, the compositor's part), and the
// thumbnail commands with a writer thread of its own: a request for a scene with video writes a
// PNG in the thumbnail folder and posts WM_THUMBNAIL_READY to the requesting window with the
// file's path as the message's payload; for a scene without video the file is deleted. Any
// thread, but SetScenes and SetVideo change the project: call them before the UI reads it or in
// OnGui. Build and destroy it on the test thread.
//
//   kvtest::FakeProject project(rig.Core(), folder);
//   project.SetScenes(3, 1);                      // three scenes, the second active
//   project.SetVideo(1, true);                   // scene 1 has a video source
//   OnGui([&] { bar.UpdateScenes(); });
//   EXPECT_TRUE(kvtest::WaitFor([&] { return project.ThumbnailsWritten() == 2; }));
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "base/preview_window_ref.h"
#include "platform/sys/event.h"
#include "platform/sys/thread.h"
#include "project/project.h"
#include "tests/tools/fake_core.h"

namespace kvtest {

// The colour of the thumbnails the writer saves, and of the frame presented into a live window
// attached to a scene with video.
inline constexpr uint32_t kThumbnailRgb = 0xC81E1E;
inline constexpr uint32_t kLiveFrameRgb = 0x1E64C8;

// "00000000-0000-4000-8000-" and the number in 12 digits.
std::string SceneUuid(int number);

class FakeProject {
public:
    // Scripts the codes on the core; thumbnails go to `thumbnailFolder` (created).
    FakeProject(FakeCore& core, std::filesystem::path thumbnailFolder);
    ~FakeProject();
    FakeProject(const FakeProject&) = delete;
    FakeProject& operator=(const FakeProject&) = delete;

    // `count` scenes "Scene 1"... with ids SceneUuid(1)..., `active` the active index; scenes
    // added later number on.
    void SetScenes(int count, int32_t active);
    // No project object at all (CMD_GET_PROJECT answers null) while set.
    void SetNoProject(bool none);
    // Whether the scene (by index at the time of the call, followed by its id) lists a video source.
    void SetVideo(int32_t index, bool hasVideo);
    CProject& Project() { return project_; }
    std::vector<std::string> SceneNames() const;
    std::filesystem::path ThumbnailOf(const std::string& sceneId) const;
    int ThumbnailsWritten() const;
    // The attach and detach actions in order ("attach"/"detach", the record).
    std::vector<std::pair<std::string, PreviewWindowRef>> PreviewActions() const;
    void ClearPreviewActions();

private:
    struct Job {
        std::string path;
        uint64_t window;
    };
    void Write(const platform::sys::StopToken& stop);
    void PresentLiveFrame(uint64_t window);

    FakeCore& core_;
    std::filesystem::path folder_;
    CProject project_;
    int nextNumber_ = 1;
    mutable std::mutex lock_;  // guards the fields below (the project itself: GUI thread)
    bool noProject_ = false;
    std::map<std::string, bool> video_;  // by scene id
    std::deque<Job> jobs_;
    int written_ = 0;
    std::vector<std::pair<std::string, PreviewWindowRef>> previewActions_;
    platform::sys::Event work_{false};
    platform::sys::Thread writer_;
};

}  // namespace kvtest
