/*
 * Keeps a column of scene buttons in step with the core's project. Scene commands and the
 * thumbnail-ready message lead to UpdateScenes, which first matches the number of buttons to the
 * number of scenes, then rebinds, selects and places each one, and finally moves the add button
 * and refreshes the main window. Changes are sent to the core as actions, and the bar reads the
 * result back from the project. The theme must be set before Create.
 */
#include "view/mainwindow/scene_bar.h"

#include <algorithm>

#include "base/logfile.h"
#include "base/protocol/codes.h"
#include "base/protocol/private_messages.h"
#include "platform/ui/message_box.h"
#include "project/project.h"
#include "project/scene.h"
#include "view/draw.h"
#include "view/edit_project_name.h"
#include "view/mainwindow/app_wnd.h"
#include "view/mainwindow/core_requests.h"
#include "view/mainwindow/main_window_parts.h"
#include "view/theme.h"

namespace ui {

namespace pui = platform::ui;
using namespace kestrava;

namespace {

constexpr int kBackgroundColorId = 13;
constexpr int kAddButtonColorId = 15;
constexpr int kTitleHeightSizeId = 76;
constexpr int kTopBarHeightSizeId = 79;
constexpr int kBarWidthSizeId = 86;
constexpr int kButtonSizeId = 87;
constexpr int kAddButtonSizeId = 88;
constexpr int kAddButtonTopSizeId = 103;
constexpr int kMarginSizeId = 105;

}  // namespace

CSceneBar::CSceneBar(platform::sys::IClock& clock) : clock_(clock), addButton_(kCmdAddScene) {
    backgroundColorId_ = kBackgroundColorId;
    highlightColorId_ = kBackgroundColorId;
}

CSceneBar::~CSceneBar() {
    // The buttons go first: each one detaches its live window from its scene.
    buttons_.clear();
}

bool CSceneBar::Create(WindowHandle parent) {
    if (!theme_) return false;
    const auto client = pui::GetClientRect(parent).value_or(pui::Rect{});
    const int y = theme_->GetSize(kTopBarHeightSizeId).cy + theme_->GetSize(kTitleHeightSizeId).cy;
    const Bounds bounds{client.x, y, theme_->GetSize(kBarWidthSizeId).cx, client.height - y};
    if (!CWindow::Create(parent, "Static", pui::WS_CHILD | pui::SS_NOTIFY, &bounds, "", 0)) {
        g_logfile.PrintW("Failed to subclass window");
        return false;
    }
    addButton_.SetBackgroundColor(kAddButtonColorId);
    addButton_.SetIconName("IDI_ADD_SCENE");
    addButton_.SetIconPlacement(kIconCentred);
    addButton_.SetSelected(true);
    addButton_.CreateButton(window_, AddButtonRect(theme_->GetSize(kAddButtonTopSizeId).cy));
    Show(true);
    return window_ != pui::kNoWindow;
}

WindowRect CSceneBar::AddButtonRect(int top) const {
    const ThemeSize size = theme_ ? theme_->GetSize(kAddButtonSizeId) : ThemeSize{};
    const int barWidth = pui::GetClientRect(window_).value_or(pui::Rect{}).width;
    const int x = static_cast<int>(static_cast<unsigned>(barWidth - size.cx) >> 1);
    return {x, top, x + size.cx, top + size.cy};
}

void CSceneBar::PlaceAddButton(int top) {
    const WindowRect rect = AddButtonRect(top);
    addButton_.SetWindowRect(rect);
    addButton_.Redraw();
    // A full column hides it.
    addButton_.Show(rect.bottom < pui::GetClientRect(window_).value_or(pui::Rect{}).height);
}

void CSceneBar::UpdateScenes() {
    CProject* project = GetCoreProject();
    const size_t count = project ? project->scenes.size() : 0;
    // Only the number is matched here; Rebind below settles which scene a button shows. With
    // buttons for A, B and C and scene B deleted, the first button is dropped, the other two move
    // to positions 0 and 1, and Rebind gives them A and C.
    while (buttons_.size() < count) {
        auto button = std::make_unique<CSceneButton>(clock_);
        button->Create(window_, static_cast<int32_t>(buttons_.size()));
        buttons_.push_back(std::move(button));
    }
    while (buttons_.size() > count) buttons_.erase(buttons_.begin());

    const int32_t active = project ? project->GetActiveSceneIndex() : -1;
    const int width = pui::GetClientRect(window_).value_or(pui::Rect{}).width;
    const int height = theme_ ? theme_->GetSize(kButtonSizeId).cy : 0;
    int top = 0;
    for (size_t i = 0; i < buttons_.size(); ++i) {
        CSceneButton& button = *buttons_[i];
        const auto index = static_cast<int32_t>(i);
        // Comes before the calls below: SetSelected may ask for a thumbnail by the button's index,
        // and Redraw reads the name through it.
        Rebind(button, index);
        button.SetSelected(index == active);
        // Sent at most once per bar. An active index of -1 matches no button, so the flag then
        // stays clear and a later rebuild sends the message.
        if (index == active && !activationSent_) {
            // The core's first activation message then reaches the main window.
            activationSent_ = true;
            int32_t record = active;
            CoreAction(ACTION_ACTIVATE_SCENE, &record);
        }
        button.SetWindowRect({0, top, width, top + height});
        button.Redraw();
        top += height;
    }
    PlaceAddButton(top + (theme_ ? theme_->GetSize(kMarginSizeId).cy : 0));
    RefreshMainWindow();
}

void CSceneBar::Rebind(CSceneButton& button, int32_t index) {
    // Looks up what now stands at the button's old index. Comparing indexes alone would miss a
    // list that changed underneath: if index 1 held B and now holds C, the index is equal but the
    // pane still has B's id.
    const CScene* shown = CoreSceneAt(button.SceneIndex());
    const std::string shownId = shown ? shown->id : std::string();
    if (button.SceneIndex() == index && shownId == button.Pane().SceneId()) return;
    // Detaching must come before the new index is set, because the button names the scene to the
    // core through its current index; attaching comes after it for the same reason.
    button.DetachPreview();
    button.SetSceneIndex(index);
    const CScene* scene = CoreSceneAt(index);
    button.Pane().SetScene(scene ? scene->id : std::string());
    button.AttachPreview();
}

void CSceneBar::RefreshMainWindow() {
    CAppWnd* main = MainWindow();
    if (!main) return;
    main->LayerBar().RefreshLists();
    main->CanvasPanel().Preview().AttachActiveScene();
}

CSceneButton* CSceneBar::FirstSelected() const {
    for (const auto& button : buttons_)
        if (button->IsSelected()) return button.get();
    return nullptr;
}

int32_t CSceneBar::GetSelectedScene(std::string& id) const {
    id.clear();
    for (size_t i = 0; i < buttons_.size(); ++i) {
        if (!buttons_[i]->IsSelected()) continue;
        // A selected button whose scene is gone still yields its position, with the id left empty.
        const CScene* scene = CoreSceneAt(static_cast<int32_t>(i));
        if (scene) id = scene->id;
        return static_cast<int32_t>(i);
    }
    return -1;
}

void CSceneBar::DeleteScene(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= buttons_.size()) return;
    const CScene* scene = CoreSceneAt(index);
    // The name is copied, so nothing reads the scene object once the question has been on screen.
    const std::string name = scene ? scene->name : "<unknown>";
    const std::string question = "Are you sure you want delete the entire scene \"" + name + "\"?";
    if (pui::MessageBox(pui::kNoWindow, question, "Kestrava", pui::MB_YESNO | pui::MB_ICONQUESTION | pui::MB_DEFBUTTON2) !=
        pui::IDYES)
        return;
    int32_t record = index;
    CoreAction(ACTION_DELETE_SCENE, &record);
    UpdateScenes();
}

void CSceneBar::OnPaint(WindowHandle) {
    CPaintScope paint(*this);
    if (paint.IsValid()) DrawDotFade(paint.Painter(), paint.Width(), paint.Height());
}

void CSceneBar::OnMouseMove(WindowHandle, int, int, uint32_t) { callDefault_ = false; }

void CSceneBar::OnCommand(WindowHandle, int id, WindowHandle control, int notifyCode) {
    switch (id) {
    case kCmdAddScene:
        CoreAction(ACTION_ADD_SCENE, nullptr);
        UpdateScenes();
        break;
    case kCmdSceneButton: {
        // The sender is found by its window, and its place in the list is the scene's index. A
        // click from a window that is not in the list is dropped.
        const auto it = std::find_if(buttons_.begin(), buttons_.end(),
                                     [control](const auto& button) { return button->Handle() == control; });
        if (it == buttons_.end()) return;
        int32_t record = static_cast<int32_t>(it - buttons_.begin());
        CoreAction(ACTION_ACTIVATE_SCENE, &record);
        UpdateScenes();
        break;
    }
    case kCmdSceneTrash:
        // The notify code carries the scene's index as 16 bits, read here as unsigned. A button
        // with index -1 posts 65535, which DeleteScene refuses because it lies past the buttons of
        // any shorter column.
        DeleteScene(static_cast<uint16_t>(notifyCode));
        break;
    default:
        break;
    }
}

LResult CSceneBar::OnMessage(WindowHandle, uint32_t message, WParam, LParam) {
    switch (message) {
    case WM_THUMBNAIL_READY:
        UpdateScenes();
        return 1;
    case WM_LAYERS_CHANGED:
        // Redraw also makes the pane ask again whether the scene has sources, so the live view
        // appears or goes with them.
        if (CSceneButton* button = FirstSelected()) button->Redraw();
        return 0;
    case WM_SCENE_THUMBNAIL_STALE:
        if (CSceneButton* button = FirstSelected()) button->OnSceneChanged();
        return 1;
    default:
        return 0;
    }
}

}  // namespace ui
