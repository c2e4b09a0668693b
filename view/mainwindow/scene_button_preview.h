#pragma once
// The picture area of a scene button: the scene's thumbnail file on light grey (or the
// "IDI_MEDIA_S" picture when there is no readable file), and over it the live window, into which
// the compositor presents the scene (a preview sink bound with ACTION_ATTACH_PREVIEW_WINDOW by
// the button). The live window shows only while the scene is selected and has a video source.
// The pane and the live window let the mouse through to the button. UI thread only; the core's
// thumbnail writer reaches the pane through a posted WM_THUMBNAIL_READY.
#include <QImage>
#include <memory>
#include <mutex>
#include <string>

#include "view/window.h"

namespace ui {

class CSceneButtonPreview : public CWindow {
public:
    CSceneButtonPreview();
    ~CSceneButtonPreview() override;

    // The pane in the button at the bounds, with its hidden live window over its whole client
    // area; false when the pane's window could not be made.
    bool CreatePane(WindowHandle button, const Bounds& bounds);

    // Takes the scene's id, asks the core where its thumbnail is (CMD_GET_SCENE_THUMBNAIL_PATH),
    // loads the picture and redraws.
    void SetScene(const std::string& id);
    // The picture from the thumbnail file, else "IDI_MEDIA_S", centred on #F5F5F5 at the pane's
    // size; no picture while the pane has no window.
    void LoadThumbnail();
    // Shows the live window when selected and the scene has a video source (the core is asked
    // only while selected), else hides it.
    void RefreshLive();

    // Asks the core for the scene's video sources, then shows or hides the live window.
    void SetSelected(bool selected) override;
    void OnPaint(WindowHandle window) override;
    // WM_THUMBNAIL_READY (the path of the file saved as the payload): reloads the picture from
    // the file of the scene the pane shows now; 1. Anything else 0.
    LResult OnMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) override;

    const std::string& SceneId() const { return sceneId_; }
    const std::string& ThumbnailPath() const { return thumbnailPath_; }
    // Held while the picture is replaced and while a thumbnail is requested.
    std::recursive_mutex& Lock() { return lock_; }
    const QImage* Picture() const { return picture_.get(); }
    CWindow& LiveWindow() { return live_; }

private:
    void ShowLive(bool show);

    std::string sceneId_;
    std::string thumbnailPath_;
    std::unique_ptr<QImage> picture_;
    std::recursive_mutex lock_;
    CWindow live_;
};

}  // namespace ui
