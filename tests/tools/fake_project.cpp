/*
 * Plays the project side of the core: handlers scripted on the FakeCore read and change one
 * CProject, and a writer thread produces thumbnails. A thumbnail request puts a job in jobs_ and
 * sets work_; the writer takes the job, saves the picture, raises the count and posts the path to
 * the window. lock_ covers what the handlers, the tests and the writer share, while the scene
 * handlers change the project without it. The handlers capture this object, so it must outlive the
 * last request.
 */
#include "tests/tools/fake_project.h"

#include <QImage>
#include <cstdio>
#include <memory>

#include "base/protocol/codes.h"
#include "base/protocol/private_messages.h"
#include "base/scene_sources_query.h"
#include "base/scene_thumbnail_request.h"
#include "platform/ui/preview_sink.h"
#include "platform/ui/window.h"
#include "project/scene.h"

namespace kvtest {

using namespace kestrava;

std::string SceneUuid(int number) {
    char text[40];
    // Pads with zeros to 12 digits, so 7 ends in 000000000007. The 36 characters and the
    // terminator fit the buffer.
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", number);
    return text;
}

FakeProject::FakeProject(FakeCore& core, std::filesystem::path thumbnailFolder)
    : core_(core), folder_(std::move(thumbnailFolder)) {
    std::filesystem::create_directories(folder_);
    SetScenes(1, 0);
    core_.OnCommand<CProject*>(CMD_GET_PROJECT, [this](CProject*& out) {
        std::lock_guard<std::mutex> guard(lock_);
        // Gives out the address of the member, so the caller works on the live project and not on
        // a copy.
        out = noProject_ ? nullptr : &project_;
        return 1;
    });
    core_.OnBareAction(ACTION_ADD_SCENE, [this] {
        auto* scene = new CScene();
        // The name follows the current scene count, the id a counter that deleting does not turn
        // back. After deleting one of three scenes, the next is "Scene 3" again but gets
        // SceneUuid(4), so ids stay unique.
        scene->name = "Scene " + std::to_string(project_.scenes.size() + 1);
        scene->id = SceneUuid(nextNumber_++);
        project_.activeSceneIndex = project_.AddScene(scene);
        return 1;
    });
    core_.OnAction<int32_t>(ACTION_DELETE_SCENE, [this](int32_t& index) {
        if (index < 0 || static_cast<size_t>(index) >= project_.scenes.size()) return 0;
        project_.scenes.erase(project_.scenes.begin() + index);
        const auto count = static_cast<int32_t>(project_.scenes.size());
        // Pulls the active index back only when it points past the end: with three scenes and
        // index 2 active, deleting one leaves 1. Deleting the only scene leaves -1.
        if (project_.activeSceneIndex >= count) project_.activeSceneIndex = count - 1;
        return 1;
    });
    core_.OnAction<int32_t>(ACTION_ACTIVATE_SCENE, [this](int32_t& index) {
        if (index >= 0 && static_cast<size_t>(index) < project_.scenes.size()) project_.activeSceneIndex = index;
        return 1;
    });
    core_.OnCommand<SceneSourcesQuery>(CMD_LIST_SOURCES_OF_SCENE, [this](SceneSourcesQuery& query) {
        std::lock_guard<std::mutex> guard(lock_);
        query.sources.clear();
        // The lookup adds a false entry for an id it does not know, so a scene has no video until
        // SetVideo says so. As it may insert, even this read needs the lock.
        if (video_[query.sceneId]) {
            SourceDesc source;
            source.id = "camera-of-" + query.sceneId;
            source.kind = kSourceWebcam;
            query.sources.push_back(source);
        }
        return 1;
    });
    core_.OnCommand<SceneThumbnailRequest>(CMD_GET_SCENE_THUMBNAIL_PATH, [this](SceneThumbnailRequest& request) {
        request.path = ThumbnailOf(request.sceneId).string();
        return 1;
    });
    core_.OnCommand<SceneThumbnailRequest>(CMD_UPDATE_SCENE_THUMBNAIL, [this](SceneThumbnailRequest& request) {
        const std::string path = ThumbnailOf(request.sceneId).string();
        std::lock_guard<std::mutex> guard(lock_);
        if (!video_[request.sceneId]) {
            std::error_code error;
            // The error_code overload keeps a failed removal from throwing into the caller.
            std::filesystem::remove(path, error);
            return 1;
        }
        jobs_.push_back({path, request.window});
        work_.Set();
        return 1;
    });
    for (const uint32_t code : {ACTION_ATTACH_PREVIEW_WINDOW, ACTION_DETACH_PREVIEW_WINDOW}) {
        const std::string kind = code == ACTION_ATTACH_PREVIEW_WINDOW ? "attach" : "detach";
        core_.OnAction<PreviewWindowRef>(code, [this, kind](PreviewWindowRef& ref) {
            std::lock_guard<std::mutex> guard(lock_);
            previewActions_.emplace_back(kind, ref);
            // Called with lock_ held, so PresentLiveFrame must not take it again.
            if (kind == "attach" && video_[ref.sceneId]) PresentLiveFrame(ref.window);
            return 1;
        });
    }
    // Started last, when the folder exists and the state the thread uses is set up.
    writer_.Start("fake thumbnails", [this](const platform::sys::StopToken& stop) { Write(stop); });
}

// The compositor's part: a frame of the scene in the window bound to it.
void FakeProject::PresentLiveFrame(uint64_t window) {
    const auto sink = platform::ui::GetPreviewSink(window);
    if (!sink) return;
    QImage frame(64, 48, QImage::Format_ARGB32_Premultiplied);
    // Splits 0xRRGGBB into its bytes: 0x1E64C8 gives red 30, green 100, blue 200.
    frame.fill(QColor(kLiveFrameRgb >> 16, (kLiveFrameRgb >> 8) & 0xFF, kLiveFrameRgb & 0xFF));
    sink->Present(frame.constBits(), frame.width(), frame.height(), static_cast<int>(frame.bytesPerLine()));
}

// Stops the writer while the queue, the lock and the event it uses still exist.
FakeProject::~FakeProject() { writer_.StopAndJoin(5000); }

void FakeProject::Write(const platform::sys::StopToken& stop) {
    // The stop event comes first, so that result 0 ends the loop below.
    platform::sys::Event* events[] = {&stop.StopEvent(), &work_};
    while (platform::sys::Event::WaitAny(events) != 0) {
        // Empties the whole queue, because several requests may have set the event before the
        // thread woke once. The lock is held only to take a job, so requests are not blocked while
        // a picture is saved.
        for (;;) {
            Job job;
            {
                std::lock_guard<std::mutex> guard(lock_);
                if (jobs_.empty()) break;
                job = jobs_.front();
                jobs_.pop_front();
            }
            QImage picture(64, 48, QImage::Format_RGB32);
            picture.fill(QColor(kThumbnailRgb >> 16, (kThumbnailRgb >> 8) & 0xFF, kThumbnailRgb & 0xFF));
            picture.save(QString::fromStdString(job.path), "PNG");
            {
                std::lock_guard<std::mutex> guard(lock_);
                // Raised after the save returns but before the message is posted, so a test that
                // waits for the count cannot take the message as delivered yet.
                ++written_;
            }
            platform::ui::PostMessageOwned(job.window, ui::WM_THUMBNAIL_READY, 0, std::make_unique<std::string>(job.path));
        }
    }
}

void FakeProject::SetScenes(int count, int32_t active) {
    project_.scenes.clear();
    // Numbering starts over, so new scenes reuse the ids of earlier ones. video_ goes by id and is
    // not cleared here, so a flag set before applies to the new scene with that id.
    nextNumber_ = 1;
    for (int i = 0; i < count; ++i) {
        auto* scene = new CScene();
        scene->name = "Scene " + std::to_string(i + 1);
        scene->id = SceneUuid(nextNumber_++);
        project_.AddScene(scene);
    }
    project_.activeSceneIndex = active;
}

void FakeProject::SetNoProject(bool none) {
    std::lock_guard<std::mutex> guard(lock_);
    noProject_ = none;
}

void FakeProject::SetVideo(int32_t index, bool hasVideo) {
    const CScene* scene = project_.GetScene(index);
    if (!scene) return;
    std::lock_guard<std::mutex> guard(lock_);
    // Stored by id, so the flag stays with its scene when deleting another one shifts the indexes.
    video_[scene->id] = hasVideo;
}

std::vector<std::string> FakeProject::SceneNames() const {
    std::vector<std::string> names;
    for (const auto& scene : project_.scenes) names.push_back(scene->name);
    return names;
}

std::filesystem::path FakeProject::ThumbnailOf(const std::string& sceneId) const { return folder_ / (sceneId + ".png"); }

int FakeProject::ThumbnailsWritten() const {
    std::lock_guard<std::mutex> guard(lock_);
    return written_;
}

std::vector<std::pair<std::string, PreviewWindowRef>> FakeProject::PreviewActions() const {
    std::lock_guard<std::mutex> guard(lock_);
    return previewActions_;
}

void FakeProject::ClearPreviewActions() {
    std::lock_guard<std::mutex> guard(lock_);
    previewActions_.clear();
}

}  // namespace kvtest
