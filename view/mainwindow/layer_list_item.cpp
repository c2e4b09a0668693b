/*
 * Implements one row of a layer list, from its window, buttons and menu to the preview frame of
 * its layer. Everything works on record_: its id is the key of the frame in the shared map, its
 * kind decides height, icon and menu items, and the core commands get its address. Button and menu
 * commands arrive in OnCommand, which offers them to the text handling first and then to
 * RunLayerCommand. That calls the core and mostly posts a change message, so the list rebuilds
 * later. Clicks only ask the list, which answers through SetSelected.
 */
#include "view/mainwindow/layer_list_item.h"

#include <QCursor>

#include "base/protocol/codes.h"
#include "base/protocol/private_messages.h"
#include "view/draw.h"
#include "view/mainwindow/app_wnd.h"
#include "view/mainwindow/core_requests.h"
#include "view/mainwindow/main_window_parts.h"
#include "view/theme.h"

namespace ui {

namespace pui = platform::ui;
using namespace kestrava;

namespace {

// The constants ending in Id are keys for theme lookups, not colours or pixels. kRowButtonSize and
// kIconBoxSize are design units and go through Scaled before use.
constexpr int kBackgroundColorId = 37;
constexpr int kSelectedColorId = 28;
constexpr int kIconBoxColorId = 8;
constexpr int kSelectionBorderColorId = 43;
constexpr int kNameColorId = 50;
constexpr int kNameFontId = 68;
constexpr int kMarginSizeId = 103;
constexpr int kRowButtonSize = 18;
constexpr int kIconBoxSize = 24;

float Scale() { return static_cast<float>(g_dpiScale) / 100.0f; }
// The cast cuts the fraction off: 18 at 125 percent is 22.5 and becomes 22.
int Scaled(int design) { return static_cast<int>(static_cast<float>(design) * Scale()); }

// A range test, so it depends on the numeric order of the source kinds. The row height in the
// constructor and the early return in BuildMenu depend on that order too.
bool IsVideoKind(int32_t kind) { return kind >= kSourceWebcam && kind <= kSourceWebPlugin; }

const char* EffectIcon(const std::string& name, bool enabled) {
    if (name == "Mirror") return enabled ? "IDI_EFFECT_FLIPH" : "IDI_EFFECT_FLIPH_OFF";
    return enabled ? "IDI_EFFECT_FLIPV" : "IDI_EFFECT_FLIPV_OFF";
}

// The add-menu icon that stands for the kind of a media row; empty for other kinds.
const char* MediaKindIcon(int32_t kind) {
    switch (kind) {
    case kSourceWebcam: return "IDI_ADD_WEBCAM";
    case kSourceWindow: return "IDI_ADD_WINDOW";
    case kSourceImages: return "IDI_ADD_IMAGE";
    case kSourceMediaFile: return "IDI_ADD_VIDEO";
    case kSourceMonitor: return "IDI_ADD_SCREEN";
    case kSourceText: return "IDI_ADD_TEXT";
    case kSourceIpCamera: return "IDI_ADD_IPCAM";
    case kSourceWebPage: return "IDI_ADD_BROWSER";
    case kSourceImagePlugin:
    case kSourceWebPlugin: return "IDI_ADD_PLUGIN";
    case kSourceMicrophone: return "IDI_ADD_MIKE";
    default: return "";
    }
}

}  // namespace

CLayerListItem::CLayerListItem(const SourceDesc& record, CFrameMap* frames)
    : CButton(kCmdLayerRowClick),
      record_(record),
      frames_(frames),
      designHeight_(record.kind >= kSourceMicrophone ? 88 : 40) {
    backgroundColorId_ = kBackgroundColorId;
    highlightColorId_ = kSelectedColorId;
}

CLayerListItem::~CLayerListItem() {
    // Uses Find, not GetFrame, which could make a new frame for a row that is going away.
    IFrameWindow* frame = frames_ ? frames_->Find(record_.id) : nullptr;
    if (frame) {
        frame->Show(false);
        // The query is a copy, so record_.id still names the map entry whatever the command writes
        // into its argument.
        SourceDesc query = record_;
        // A layer that another scene still shows keeps its frame for that scene's rows.
        if (CoreCommand(CMD_FIND_SOURCE, &query) == 0) frames_->Erase(record_.id);
    }
    controls_.clear();
    Menu().Clear();
}

bool CLayerListItem::Create(WindowHandle list) {
    const auto client = pui::GetClientRect(list).value_or(pui::Rect{});
    const int margin = theme_ ? theme_->GetSize(kMarginSizeId).cx : 0;
    const int height = Scaled(designHeight_);
    // Same placement rule as in the list's rebuild. At 150 percent a 40-unit row is 60 pixels high
    // with a gap of 12, so zOrder 1 gives top 72 and bottom 132.
    const int top = (height + Scaled(kDesignGap)) * record_.zOrder;
    // Has to succeed first: the buttons, the menu items and the frame all take window_ as their
    // parent or target.
    if (!CreateButton(list, {0, top, client.width - margin, top + height})) return false;
    CreateButtons();
    BuildMenu();
    Show(true);
    // CreateFrame is called directly, so a frame the map still holds under this id is replaced by
    // one that has this row as its owner.
    if (IsVideoKind(record_.kind)) CreateFrame();
    return true;
}

CButton& CLayerListItem::AddButton(int commandId, const char* iconName, const WindowRect& rect) {
    auto button = std::make_unique<CButton>(commandId);
    button->SetBackgroundColor(backgroundColorId_);
    button->SetHighlightColorId(highlightColorId_);
    button->SetIconName(iconName);
    button->SetIconPlacement(kIconCentred);
    button->CreateButton(window_, rect);
    button->Show(true);
    // The order of calls fixes the index in controls_, and UpdateState relies on index 1 being the
    // visibility button. The returned reference stays valid when the vector grows, because the
    // vector holds pointers.
    controls_.push_back(std::move(button));
    return *controls_.back();
}

void CLayerListItem::CreateButtons() {
    const auto client = pui::GetClientRect(window_).value_or(pui::Rect{});
    const int side = Scaled(kRowButtonSize);
    const int margin = theme_ ? theme_->GetSize(kMarginSizeId).cx : 0;
    const int top = (client.height - side) / 2;
    // Laid out from the right edge. At 100 percent, with a client width of 300, a height of 40 and
    // a margin of 10, the menu button spans x 272 to 290, the visibility button 244 to 262, and
    // both start at y 11.
    const int menuRight = client.width - margin;
    AddButton(kCmdLayerMenu, "IDI_LAYER_MENU", {menuRight - side, top, menuRight, top + side});
    const int visibilityRight = menuRight - side - margin;
    AddButton(kCmdLayerVisibility, "IDI_LAYER_ON", {visibilityRight - side, top, visibilityRight, top + side});
}

void CLayerListItem::UpdateState() {
    // Before CreateButtons has run there is no visibility button to update.
    if (controls_.size() < 2) return;
    controls_[1]->SetIconName(record_.visible ? "IDI_LAYER_ON" : "IDI_LAYER_OFF");
    controls_[1]->Redraw();
}

// Callers must have checked theme_, which is used here without a test. iconName may be empty,
// which leaves the box blank, but must not be null.
void CLayerListItem::PaintRow(QPainter& painter, int width, int height, int boxTop, const QRect& nameRect,
                              const char* iconName) const {
    const int margin = theme_->GetSize(kMarginSizeId).cx;
    const int box = Scaled(kIconBoxSize);
    if (const QBrush* brush = theme_->GetBrush(kIconBoxColorId)) painter.fillRect(margin, boxTop, box, box, *brush);
    if (*iconName) {
        if (const QImage* image = theme_->GetImage(iconName)) {
            // Centres the icon in its box: at 100 percent 3 + 18 + 3 fills the 24 pixels.
            const int inset = Scaled(3);
            painter.drawImage(QRect(margin + inset, boxTop + inset, Scaled(18), Scaled(18)), *image);
        }
    }
    if (IsSelected())
        DrawFrame(painter, 0, 0, width - 1, height - 1, 1, ToQColor(theme_->GetColor(kSelectionBorderColorId)));
    DrawControlText(painter, theme_->GetFont(kNameFontId).Font(), ToQColor(theme_->GetColor(kNameColorId)), nameRect,
                    record_.name, kAlignLeft, true);
}

void CLayerListItem::OnPaint(WindowHandle) {
    CPaintScope paint(*this);
    if (!paint.IsValid() || !theme_) return;
    const int margin = theme_->GetSize(kMarginSizeId).cx;
    const int box = Scaled(kIconBoxSize);
    const int nameX = 2 * margin + box;
    // The name's width leaves room for both buttons. With a width of 300, a margin of 10 and a box
    // of 24, nameX is 44 and the width 300 - 88 - 24 = 188, so the name ends at 232, ahead of the
    // visibility button at 244.
    PaintRow(paint.Painter(), paint.Width(), paint.Height(), (paint.Height() - box) / 2,
             QRect(nameX, 0, paint.Width() - 2 * nameX - box, paint.Height()), MediaKindIcon(record_.kind));
}

void CLayerListItem::ClickSteps(bool inside) {
    const WindowHandle list = pui::GetParent(window_);
    // Naming no window makes the list deselect all rows without forgetting the remembered one. The
    // second command needs that memory to recognise a repeated click. A disabled row stops after
    // this step.
    SendCommand(list, kCmdLayerRowClick, 0, pui::kNoWindow);
    if (!enabled_) return;
    if (pui::GetCapture() == window_) pui::ReleaseCapture();
    SetSelected(false);
    Redraw();
    if (inside) SendCommand(list, kCmdLayerRowClick, notifyValue_, window_);
}

bool CLayerListItem::OnLButtonUp(WindowHandle window, int x, int y, uint32_t) {
    if (window_ == pui::kNoWindow) return false;
    // The point is relative to the given window, so it is converted to screen coordinates before
    // it is tested against the row.
    ClickSteps(IsScreenPointInWindow(window_, ClientPointToScreen(window, x, y)));
    return true;
}

void CLayerListItem::SetSelected(bool selected) {
    for (const auto& control : controls_) control->SetSelected(selected);
    // GetFrame makes a missing frame for a video kind, so even deselecting a row can create one,
    // which is then hidden.
    if (IFrameWindow* frame = GetFrame()) frame->Show(selected);
    CButton::SetSelected(selected);
}

void CLayerListItem::BuildMenu() {
    CContextMenu& menu = Menu();
    menu.Clear();
    menuEffects_.clear();
    menu.AddHeader("EDIT");
    menu.AddItem("Edit", "IDI_LAYER_EDIT", kCmdLayerEdit, window_);
    if (record_.kind != kSourceMediaAudio) menu.AddItem("Delete", "IDI_LAYER_DELETE", kCmdLayerDelete, window_);
    if (record_.kind == kSourceWebcam) menu.AddItem("Settings...", "IDI_GEARx18", kCmdWebcamSettings, window_);
    if (record_.kind > kSourceWebPlugin) return;

    std::vector<EffectParamDesc> effects;
    LayerEffectRequest request;
    // The request points at record_ and at a local vector, so it must not be used after this
    // method returns.
    request.source = &record_;
    request.list = &effects;
    CoreCommand(CMD_LIST_LAYER_EFFECTS, &request);
    int n = 0;
    // Only accepted effects use up an index. For the list Mirror, Blur, Flip, Mirror gets 0 and
    // Flip gets 1, and the same number is the key in menuEffects_ and the offset of the command
    // id. The limit keeps the ids inside the range that RunLayerCommand accepts. The heading is
    // added with the first accepted effect, so it does not appear alone.
    for (const EffectParamDesc& effect : effects) {
        if (effect.name != "Mirror" && effect.name != "Flip") continue;
        if (n == kMaxLayerEffectItems) break;
        if (n == 0) {
            menu.AddSeparator();
            menu.AddHeader("EFFECTS");
        }
        menuEffects_[n] = effect;
        menu.AddItem(effect.name, EffectIcon(effect.name, effect.enabled != 0), kCmdFirstLayerEffect + n, window_);
        ++n;
    }
    menu.AddSeparator();
    menu.AddHeader("POSITION");
    menu.AddItem("Fit to canvas", "IDI_LAYER_FIT", kCmdLayerFit, window_);
    menu.AddItem("Move up", "IDI_LAYER_UP", kCmdLayerUp, window_);
    menu.AddItem("Move down", "IDI_LAYER_DOWN", kCmdLayerDown, window_);
}

void CLayerListItem::ShowMenu() {
    std::vector<SourceDesc> layers;
    CoreCommand(CMD_LIST_SCENE_SOURCES, &layers);
    // The layer count is fetched at each opening, since other rows may have come or gone since the
    // menu was built. With three layers last is 2, so zOrder 2 disables "Move down"; a single
    // layer has both moves disabled.
    const int last = static_cast<int>(layers.size()) - 1;
    CContextMenu& menu = Menu();
    for (size_t i = 0; i < menu.RowCount(); ++i) {
        CMenuItem& item = menu.Row(i);
        if (item.CommandId() == kCmdLayerEdit) item.SetDisabled(true);
        if (item.CommandId() == kCmdLayerUp) item.SetDisabled(record_.zOrder == 0);
        if (item.CommandId() == kCmdLayerDown) item.SetDisabled(record_.zOrder == last);
    }
    const QPoint cursor = QCursor::pos();
    menu.Popup(cursor.x(), cursor.y());
}

void CLayerListItem::OnCommand(WindowHandle, int id, WindowHandle control, int notifyCode) {
    // A command that the text handling takes does not reach the layer commands.
    if (RunTextCommand(id, control, notifyCode)) return;
    RunLayerCommand(id);
}

void CLayerListItem::PostToScenePreview(uint32_t message) {
    if (CAppWnd* main = MainWindow()) pui::PostMessage(main->CanvasPanel().Preview().Handle(), message, 0, 0);
}

void CLayerListItem::PostLayersChanged(WindowHandle to) {
    if (to != pui::kNoWindow) pui::PostMessage(to, WM_LAYERS_CHANGED, 0, 0);
    PostToScenePreview(WM_LAYERS_CHANGED);
}

void CLayerListItem::RunLayerCommand(int id) {
    const WindowHandle list = pui::GetParent(window_);
    switch (id) {
    case kCmdLayerVisibility: ToggleVisibility(); return;
    case kCmdLayerMenu:
        // The menu button counts as a click on the row, so opening the menu also selects the row,
        // or deselects it if it was the remembered one.
        ClickSteps(true);
        ShowMenu();
        return;
    case kCmdLayerDelete: {
        CoreCommand(CMD_REMOVE_SOURCE, &record_);
        // A video file's sound row goes with it: the whole bar rebuilds.
        CAppWnd* main = MainWindow();
        const WindowHandle bar = main ? main->LayerBar().Handle() : pui::kNoWindow;
        // Posted because the rebuild deletes this row; a direct call would destroy the object
        // while its own method is still running.
        PostLayersChanged(record_.kind == kSourceMediaFile ? bar : list);
        return;
    }
    case kCmdLayerUp:
    case kCmdLayerDown:
        // The row does not move itself: the list's rebuild fetches the new order and sets the
        // positions.
        CoreCommand(id == kCmdLayerUp ? CMD_LAYER_UP : CMD_LAYER_DOWN, &record_);
        pui::PostMessage(list, WM_LAYERS_CHANGED, 0, 0);
        return;
    case kCmdLayerFit:
        CoreCommand(CMD_FIT_LAYER_TO_CANVAS, &record_);
        // The rectangle is read from record_ after the command, so the frame goes wherever the
        // command left it.
        if (IFrameWindow* frame = GetFrame())
            frame->PlaceOnCanvas({record_.x, record_.y, record_.width, record_.height});
        pui::PostMessage(list, WM_LAYERS_CHANGED, 0, 0);
        return;
    case kCmdWebcamSettings: CoreCommand(CMD_SHOW_WEBCAM_PROPERTIES, &record_); return;
    default:
        if (id >= kCmdFirstLayerEffect && id < kCmdFirstLayerEffect + kMaxLayerEffectItems)
            ToggleEffect(id - kCmdFirstLayerEffect);
        return;
    }
}

void CLayerListItem::ToggleVisibility() {
    // Flipped first, because both the command and UpdateState read the new value from record_.
    record_.visible = !record_.visible;
    CoreCommand(CMD_SET_LAYER_VISIBLE, &record_);
    UpdateState();
    const WindowHandle list = pui::GetParent(window_);
    // WM_LAYER_EDITED does not rebuild the list. The audio list passes nothing on for it, so the
    // preview is told separately below.
    pui::PostMessage(list, WM_LAYER_EDITED, 0, 0);
    PostToScenePreview(WM_LAYERS_CHANGED);
    // Showing a layer selects its row and frame; hiding deselects them.
    SetSelected(record_.visible);
}

void CLayerListItem::ToggleEffect(int index) {
    const auto it = menuEffects_.find(index);
    // Fewer effects than command ids may be in the menu, so an id can lack an entry.
    if (it == menuEffects_.end()) return;
    // A reference into the map, so the new state is kept and the next use of the item turns it
    // back. Only the item's icon is changed below; the menu is not rebuilt.
    EffectParamDesc& effect = it->second;
    effect.enabled = effect.enabled ? 0 : 1;
    LayerEffectRequest request;
    request.source = &record_;
    request.effect = &effect;
    CoreCommand(CMD_APPLY_LAYER_EFFECT, &request);
    CContextMenu& menu = Menu();
    for (size_t i = 0; i < menu.RowCount(); ++i)
        if (menu.Row(i).CommandId() == kCmdFirstLayerEffect + index)
            menu.Row(i).SetIconName(EffectIcon(effect.name, effect.enabled != 0));
}

IFrameWindow* CLayerListItem::GetFrame() {
    if (!frames_) return nullptr;
    if (IFrameWindow* frame = frames_->Find(record_.id)) return frame;
    return CreateFrame();
}

IFrameWindow* CLayerListItem::CreateFrame() {
    // An empty maker is ruled out here because calling an empty std::function throws.
    if (!frames_ || !frames_->GetMaker() || !IsVideoKind(record_.kind)) return nullptr;
    const float k = GetCanvasPreviewScale();
    const auto at = [k](int32_t v) { return static_cast<int>(static_cast<float>(v) * k); };
    // Position and size are scaled separately, so the size does not vary with the position. At a
    // scale of 0.5, x 3 and width 5 become 1 and 2, giving a right edge of 3, whereas scaling the
    // sum 8 would give 4.
    const WindowRect rect{at(record_.x), at(record_.y), at(record_.x) + at(record_.width),
                          at(record_.y) + at(record_.height)};
    CornerRadii radii{};
    for (size_t i = 0; i < radii.size(); ++i)
        radii[i] = static_cast<uint32_t>(at(static_cast<int32_t>(record_.corners[i])));
    std::unique_ptr<IFrameWindow> frame = frames_->GetMaker()(record_, rect, radii, window_);
    if (!frame) return nullptr;
    // ITextFrameWindow is not a base of IFrameWindow, so only a dynamic cast can find that part.
    // Other frames get the source size instead, for proportional resizing.
    if (auto* text = dynamic_cast<ITextFrameWindow*>(frame.get()))
        text->UpdateToolbar(record_.format);
    else
        frame->SetSourceSize(record_.nativeWidth, record_.nativeHeight);
    frame->SetMediaControls(record_.kind == kSourceMediaFile);
    // The map takes ownership; the returned pointer is valid until the entry is replaced or
    // erased.
    return frames_->Enter(record_.id, std::move(frame));
}

}  // namespace ui
