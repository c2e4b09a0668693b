#pragma once
// The live picture of the active scene in the middle of the canvas panel. It draws no video: per
// scene it keeps one hit-transparent "Scene Renderer" child, bound to that scene with
// ACTION_ATTACH_PREVIEW_WINDOW, into which the compositor presents from the canvas thread (the
// window's preview sink keeps the latest frame and queues one repaint, so the canvas thread never
// waits for this one). Only the active scene's child shows, and only while the scene has a visible
// layer; otherwise the empty-scene picture painted here shows. Clicks, hovers and right clicks
// become canvas points (CMD_GET_PREVIEW_SCALE) posted to the main window. UI thread only.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "view/window.h"

namespace ui {

class CScenePreview : public CWindow {
public:
    // The id of the active scene (a scene's UUID text); empty means the core's active scene.
    using SceneIdSource = std::function<std::string()>;

    CScenePreview();
    ~CScenePreview() override;

    void SetTexts(const std::string& title, const std::string& subtitle);
    // Set by the scene bar; without one the id is empty.
    void SetSceneIdSource(SceneIdSource source) { sceneIdSource_ = std::move(source); }

    // Binds the active scene's renderer child (made on the first attach of each scene and reused
    // after), then shows it, or the empty-scene picture when the scene has no visible layer.
    // A child that cannot be made is neither kept nor attached.
    void AttachActiveScene();
    // The showing and hiding of AttachActiveScene without binding anything.
    void RefreshRendererVisibility();
    // Every renderer child covers the preview's client area of width x height.
    void ResizeRenderers(int width, int height);

    bool IsEmptyScene() const { return emptyScene_; }
    void SetEmptyScene(bool empty) { emptyScene_ = empty; }
    const std::map<std::string, std::unique_ptr<CWindow>>& Renderers() const { return renderers_; }

    void OnPaint(WindowHandle window) override;
    bool OnLButtonDown(WindowHandle window, bool doubleClick, int x, int y, uint32_t keyFlags) override;
    bool OnLButtonUp(WindowHandle window, int x, int y, uint32_t keyFlags) override;
    bool OnRButtonUp(WindowHandle window, int x, int y, uint32_t keyFlags) override;
    void OnMouseMove(WindowHandle window, int x, int y, uint32_t keyFlags) override;
    // WM_LAYERS_CHANGED refreshes and answers 1; anything else 0.
    LResult OnMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) override;

private:
    std::string ActiveSceneId() const;
    // Shows the scene's child when the scene has visible layers, else the empty-scene picture.
    void ShowScene(const std::string& id);

    std::string title_;
    std::string subtitle_;
    bool emptyScene_ = false;
    bool pressed_ = false;
    SceneIdSource sceneIdSource_;
    std::map<std::string, std::unique_ptr<CWindow>> renderers_;
};

// The preview client point in canvas pixels (CMD_GET_PREVIEW_SCALE) to the main window, packed
// as low word x, high word y; nothing without a main window or a scale.
void PostCanvasPoint(uint32_t message, int x, int y);

// The number of visible layers of the active scene (CMD_LIST_SCENE_SOURCES); 0 when the core
// does not answer.
unsigned CountVisibleLayers();

}  // namespace ui
