/*
 * Shows one scene as a button made of a picture pane, a name editor and a trash button. The scene
 * is looked up again through CoreSceneAt whenever it is needed, so one that has gone gives a null
 * pointer or an empty id, not a stale object. Two timers drive the delayed steps, hiding the trash
 * button and asking for a thumbnail, and the thumbnail command is issued under the pane's lock.
 * The index has to be set before AttachPreview, which ties the live window to the scene found
 * there.
 */
#include "view/mainwindow/scene_button.h"

#include <QCursor>

#include "base/logfile.h"
#include "base/preview_window_ref.h"
#include "base/protocol/codes.h"
#include "base/scene_thumbnail_request.h"
#include "project/project.h"
#include "view/draw.h"
#include "view/edit_project_name.h"
#include "view/edited_name.h"
#include "view/mainwindow/core_requests.h"
#include "view/theme.h"

namespace ui {

namespace pui = platform::ui;
using namespace kestrava;

namespace {

constexpr int kBackgroundColorId = 13;
constexpr int kSelectedColorId = 36;
constexpr int kThumbnailAreaColorId = 16;
constexpr int kOutlineColorId = 43;
constexpr int kEditSelectedColorId = 29;
constexpr int kEditTextColorId = 47;
constexpr int kEditFontId = 68;
constexpr int kButtonSizeId = 87;
constexpr int kThumbnailSizeId = 88;
constexpr int kMarginSizeId = 105;
constexpr uint32_t kTrashDelayMs = 1500;
constexpr uint32_t kThumbnailDelayMs = 4000;
constexpr int64_t kThumbnailQuietSeconds = 5;
constexpr int kMovesIgnoredAfterHiding = 3;

// The fraction is cut off: at 125 percent, Scaled(20) is 25 and Scaled(6) is 7, not 7.5.
int Scaled(int size) { return static_cast<int>(size * (g_dpiScale / 100.0f)); }

}  // namespace

CScene* CoreSceneAt(int32_t index) {
    CProject* project = GetCoreProject();
    return project ? project->GetScene(index) : nullptr;
}

CSceneButton::CSceneButton(platform::sys::IClock& clock) : CButton(kCmdSceneButton), clock_(clock), trash_(kCmdSceneTrash) {
    backgroundColorId_ = kBackgroundColorId;
    highlightColorId_ = kSelectedColorId;
}

CSceneButton::~CSceneButton() {
    if (window_ != pui::kNoWindow) {
        pui::KillTimer(window_, kTrashTimer);
        pui::KillTimer(window_, kThumbnailTimer);
    }
    // The pane is a member and is destroyed after this body, so its live window's handle is still
    // there to be named to the core.
    DetachPreview();
}

std::string CSceneButton::SceneIdAt(int32_t index) const {
    const CScene* scene = CoreSceneAt(index);
    return scene ? scene->id : std::string();
}

bool CSceneButton::Create(WindowHandle bar, int32_t index) {
    if (!theme_) return false;
    const ThemeSize size = theme_->GetSize(kButtonSizeId);
    const int x = (pui::GetClientRect(bar).value_or(pui::Rect{}).width - size.cx) / 2;
    const int y = index * size.cy;
    if (!CreateButton(bar, {x, y, x + size.cx, y + size.cy})) return false;
    sceneIndex_ = index;
    const CScene* scene = CoreSceneAt(index);
    pane_.SetScene(scene ? scene->id : std::string());
    if (scene) CreateRenameEdit(*scene);
    CreateTrashButton();
    CreatePane();
    // Later children cover earlier ones: the trash button goes back above the picture.
    pui::RaiseWindow(trash_.Handle());
    // Comes after the index is set and CreatePane has made the live window, as it needs both;
    // without that window it sends nothing.
    AttachPreview();
    Show(true);
    return true;
}

void CSceneButton::CreateRenameEdit(const CScene& scene) {
    const auto client = pui::GetClientRect(window_).value_or(pui::Rect{});
    const ThemeSize margin = theme_->GetSize(kMarginSizeId);
    const int height = Scaled(20);
    // Measured up from the bottom edge: in a client area of 200 x 150 with a margin of 10 x 8 and
    // a height of 20, the editor lies at 10, 122 and is 180 wide, leaving 8 below it.
    const Bounds bounds{margin.cx, client.height - margin.cy - height, client.width - 2 * margin.cx, height};
    if (!renameEdit_.Create(window_, "Edit", pui::WS_CHILD | pui::ES_AUTOHSCROLL | pui::ES_CENTER, &bounds, scene.name,
                            0)) {
        g_logfile.PrintW("Failed to subclass window");
        return;
    }
    if (const QFont* font = theme_->GetFont(kEditFontId).Font())
        pui::SendMessage(renameEdit_.Handle(), pui::WM_SETFONT, reinterpret_cast<WParam>(font), 1);
    renameEdit_.Show(true);
}

void CSceneButton::CreateTrashButton() {
    const int width = pui::GetClientRect(window_).value_or(pui::Rect{}).width;
    const int side = Scaled(24);
    // Puts the button just inside the picture's right edge. With a width of 200, a picture of 160
    // and no scaling, x = 200 - 20 - 24 - 4 = 152; the button ends at 176, 4 short of the
    // picture's edge at 180.
    const int x = width - (width - theme_->GetSize(kThumbnailSizeId).cx) / 2 - side - Scaled(4);
    const int y = Scaled(16);
    trash_.SetIconName("IDI_TRASH_WHITEx24");
    trash_.SetIconPlacement(kIconCentred);
    if (!trash_.CreateButton(window_, {x, y, x + side, y + side})) return;
    const int corner = Scaled(6);
    pui::SetWindowRoundRect(trash_.Handle(), {0, 0, side, side}, corner, corner);
    trash_.Show(false);
}

// The pane's rectangle has to agree with the area OnPaint fills, which is worked out from the same
// two theme sizes.
void CSceneButton::CreatePane() {
    const int width = pui::GetClientRect(window_).value_or(pui::Rect{}).width;
    const ThemeSize area = theme_->GetSize(kThumbnailSizeId);
    if (pane_.CreatePane(window_, {(width - area.cx) / 2, theme_->GetSize(kMarginSizeId).cy, area.cx, area.cy}))
        pane_.Show(true);
}

void CSceneButton::AttachPreview() { SendPreviewAction(ACTION_ATTACH_PREVIEW_WINDOW); }

void CSceneButton::DetachPreview() { SendPreviewAction(ACTION_DETACH_PREVIEW_WINDOW); }

void CSceneButton::SendPreviewAction(uint32_t action) {
    if (pane_.LiveWindow().Handle() == pui::kNoWindow) return;
    PreviewWindowRef ref{SceneIdAt(sceneIndex_), pane_.LiveWindow().Handle()};
    CoreAction(action, &ref);
}

void CSceneButton::UpdateThumbnail() {
    const auto pane = pui::GetWindowBounds(pane_.Handle()).value_or(pui::Rect{});
    SceneThumbnailRequest request;
    request.sceneId = SceneIdAt(sceneIndex_);
    request.width = pane.width;
    request.height = pane.height;
    request.window = pane_.Handle();
    {
        // The pane's LoadThumbnail and OnPaint hold the same lock, so the command is not issued
        // while another thread reads or draws the picture.
        std::lock_guard<std::recursive_mutex> guard(pane_.Lock());
        CoreCommand(CMD_UPDATE_SCENE_THUMBNAIL, &request);
    }
    // The picture shows the previous file until the writer tells the pane of the new one.
    pane_.SetScene(request.sceneId);
    lastThumbnailRequest_ = clock_.Ns() / 1000000000;
}

void CSceneButton::OnSceneChanged() {
    const int64_t now = clock_.Ns() / 1000000000;
    // Without an earlier request there is no wait. After one at second 10, changes at 12 and 13
    // each restart the timer, so a single thumbnail follows at 17. Times are whole seconds, so the
    // quiet span can end almost a second early: 10.9 counts as 10, and 15.0 is then 5 later.
    if (lastThumbnailRequest_ && now - *lastThumbnailRequest_ < kThumbnailQuietSeconds)
        pui::SetTimer(window_, kThumbnailTimer, kThumbnailDelayMs);
    else
        UpdateThumbnail();
}

void CSceneButton::Redraw() {
    if (const CScene* scene = CoreSceneAt(sceneIndex_)) {
        // A name being typed is not overwritten by a repaint.
        if (pui::GetFocus() != renameEdit_.Handle() && renameEdit_.GetWindowTextString() != scene->name)
            pui::SetWindowText(renameEdit_.Handle(), scene->name);
        pane_.SetScene(scene->id);
    }
    pane_.RefreshLive();
    CWindow::Redraw();
}

void CSceneButton::SetSelected(bool selected) {
    // Every rebuild asks for a fresh thumbnail of every scene but the active one.
    if (!selected) UpdateThumbnail();
    // Runs even when the selection stays the same, because the pane checks there whether its live
    // window should show.
    pane_.SetSelected(selected);
    if (selected == selected_) return;
    selected_ = selected;
    CWindow::Redraw();
}

void CSceneButton::OnPaint(WindowHandle) {
    CPaintScope paint(*this);
    if (!paint.IsValid() || !theme_) return;
    QPainter& painter = paint.Painter();
    const ThemeSize area = theme_->GetSize(kThumbnailSizeId);
    const int x = (paint.Width() - area.cx) / 2;
    const int y = theme_->GetSize(kMarginSizeId).cy;
    painter.fillRect(x, y, area.cx, area.cy, ToQColor(theme_->GetColor(kThumbnailAreaColorId)));
    if (IsSelected())
        DrawFrame(painter, x - 1, y - 1, area.cx + 1, area.cy + 1, 1, ToQColor(theme_->GetColor(kOutlineColorId)));
    else
        painter.fillRect(x - 1, y - 1, area.cx + 1, area.cy + 1, QColor(0, 0, 0, 0x50));
}

void CSceneButton::OnMouseMove(WindowHandle, int, int, uint32_t) {
    // After a hide the count is 3, so three moves are swallowed and the fourth shows the button
    // again; a move that arrives right after the hide does not bring it back.
    if (hoverCountdown_ > 0) {
        --hoverCountdown_;
        return;
    }
    if (!pui::IsWindowVisible(trash_.Handle())) trash_.Show(true);
    pui::SetTimer(window_, kTrashTimer, kTrashDelayMs);
}

void CSceneButton::OnTimer(WindowHandle, uintptr_t timerId) {
    if (timerId == kTrashTimer) {
        const QPoint cursor = QCursor::pos();
        // The timer keeps running while the pointer is over the trash button, so the test is
        // repeated every 1.5 s until the pointer has left.
        if (IsScreenPointInWindow(trash_.Handle(), {cursor.x(), cursor.y()})) return;
        hoverCountdown_ = kMovesIgnoredAfterHiding;
        pui::KillTimer(window_, kTrashTimer);
        trash_.Show(false);
    } else if (timerId == kThumbnailTimer) {
        pui::KillTimer(window_, kThumbnailTimer);
        UpdateThumbnail();
    }
}

LResult CSceneButton::OnCtlColorEdit(WindowHandle, pui::ControlColors* colors, WindowHandle child, int) {
    if (child != renameEdit_.Handle() || !theme_) return 0;
    const int ground = IsSelected() ? kEditSelectedColorId : backgroundColorId_;
    if (colors) {
        colors->background = colors->brush = theme_->GetColor(ground) & 0xFFFFFF;
        colors->text = theme_->GetColor(kEditTextColorId) & 0xFFFFFF;
    }
    return reinterpret_cast<LResult>(theme_->GetBrush(ground));
}

void CSceneButton::OnCommand(WindowHandle, int id, WindowHandle, int) {
    if (id == kCmdSceneTrash) {
        // Posted, because the bar may delete the scene and destroy this button while handling it;
        // sent directly, that would happen inside this call.
        pui::PostMessage(pui::GetParent(window_), pui::WM_COMMAND,
                         pui::MakeWParam(kCmdSceneTrash, static_cast<uint16_t>(sceneIndex_)),
                         static_cast<LParam>(window_));
        return;
    }
    if (id != static_cast<int>(kSceneNameTake) && id != static_cast<int>(kSceneNameDrop)) return;
    CScene* scene = CoreSceneAt(sceneIndex_);
    if (!scene) return;
    if (id == static_cast<int>(kSceneNameTake))
        CommitEditedName(renameEdit_.Handle(), scene->name);
    else
        pui::SetWindowText(renameEdit_.Handle(), scene->name);
}

}  // namespace ui
