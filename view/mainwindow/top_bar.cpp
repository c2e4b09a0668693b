/*
 * Lays out the bar's menu button, name edit, channel button and project menu, then turns the
 * commands they send into work. Create has to succeed first, since the child controls and the menu
 * items are tied to the bar's own window. From then on OnCommand is the hub: a button press opens
 * the menu or toggles the channel list, and a menu choice runs a dialog, a file chooser or a
 * request to the core. Project state is not cached here; it is fetched through g_view each time it
 * is needed.
 */
#include "view/mainwindow/top_bar.h"

#include <QFontMetrics>

#include "base/logfile.h"
#include "base/project_file_chooser.h"
#include "base/protocol/private_messages.h"
#include "platform/ui/choosers.h"
#include "platform/ui/log_viewer.h"
#include "project/project.h"
#include "view/dialogs/dlg_settings.h"
#include "view/draw.h"
#include "view/theme.h"
#include "view/view.h"

namespace ui {

namespace pui = platform::ui;

namespace {

// Numbers for g_view->DoCommand, a different set from the kCmd ids that reach OnCommand. The
// argument depends on the number: 1 fills in a CProject*, 2 takes null, and 3 and 6 take the
// address of a std::string holding the path.
constexpr uint32_t kCmdGetProject = 1;      // CMD_GET_PROJECT
constexpr uint32_t kCmdSaveProjectNow = 2;  // CMD_SAVE_PROJECT
constexpr uint32_t kCmdSaveProjectTo = 3;   // CMD_SAVE_PROJECT_AS
constexpr uint32_t kCmdOpenProjectFile = 6;  // CMD_OPEN_PROJECT

// Ids to look up in the theme, not colours or pixel sizes themselves.
constexpr int kBackgroundColorId = 12;
constexpr int kMenuColorId = 60;
constexpr int kTextColorId = 47;
constexpr int kNameFontId = 74;
constexpr int kChannelFontId = 69;
constexpr int kTitleHeightSizeId = 76;
constexpr int kBarHeightSizeId = 79;
constexpr int kMenuButtonSizeId = 80;
constexpr int kNameWidthSizeId = 82;
constexpr int kChannelButtonSizeId = 84;
constexpr int kGapSizeId = 103;
// Width in pixels of the rectangle the name is measured in; the edit's own width comes from
// kNameWidthSizeId.
constexpr int kNameMeasureLimit = 300;

// Null when there is no view or when the core leaves the pointer untouched, so callers test the
// result before using it.
CProject* CurrentProject() {
    CProject* project = nullptr;
    if (g_view) g_view->DoCommand(kCmdGetProject, &project);
    return project;
}

}  // namespace

CTopBar::CTopBar() : menuButton_(kCmdProjectMenu), channelButton_(kCmdChannelList) {
    backgroundColorId_ = kBackgroundColorId;
    highlightColorId_ = kBackgroundColorId;
    menuButton_.SetIconName("IDI_MENU_HAMBURGER");
    menuButton_.SetIconPlacement(kIconCentred);
    menuButton_.SetBackgroundColor(kBackgroundColorId);
    channelButton_.SetIconName("IDI_MENU_DOWN_ARROW");
    channelButton_.SetIconPlacement(kIconRight);
    channelButton_.SetText("STREAM SETTINGS");
    channelButton_.SetFontId(kChannelFontId);
    channelButton_.SetTextColorId(kTextColorId);
    channelButton_.SetSelectedTextColorId(kTextColorId);
    channelButton_.SetBackgroundColor(kBackgroundColorId);
    menu_.SetBackgroundColor(kMenuColorId);
}

CTopBar::~CTopBar() = default;

// A theme is required because the sizes come from it; without one this fails before any window is
// made.
bool CTopBar::Create(WindowHandle mainWindow) {
    mainWindow_ = mainWindow;
    if (!theme_) return false;
    const auto client = pui::GetClientRect(mainWindow).value_or(pui::Rect{});
    const int top = theme_->GetSize(kTitleHeightSizeId).cy;
    const int height = theme_->GetSize(kBarHeightSizeId).cy;
    // WindowRect holds edges, so the bottom is top + height: a title 32 high and a bar 40 high
    // give 32 to 72.
    const WindowRect rect{0, top, client.width, top + height};
    if (!CreateInRect(mainWindow, "Static", pui::WS_CHILD, &rect, "", 0)) return false;

    const int gap = theme_->GetSize(kGapSizeId).cx;
    const ThemeSize menuSize = theme_->GetSize(kMenuButtonSizeId);
    // Centres the button vertically: a bar of 40 and a button of 24 leave 8 above and 8 below.
    const int menuTop = (height - menuSize.cy) / 2;
    menuButton_.CreateButton(window_, {gap, menuTop, gap + menuSize.cx, menuTop + menuSize.cy});

    const CProject* project = CurrentProject();
    const std::string name = project ? project->name : "Empty Project";
    const QFont* font = theme_->GetFont(kNameFontId).Font();
    const QFontMetrics metrics = font ? QFontMetrics(*font) : QFontMetrics(QFont());
    // Only the height of the result is used, to centre the edit around its text; the zero-height
    // rectangle does not limit it.
    const int nameHeight = metrics.boundingRect(QRect(0, 0, kNameMeasureLimit, 0), Qt::TextSingleLine,
                                                QString::fromStdString(name)).height();
    // Unlike the button rectangles, Bounds takes a width and a height after the position. With a
    // gap of 8 and a menu button 24 wide, the edit starts at 8 + 24 + 16 = 48.
    const Bounds nameBounds{gap + menuSize.cx + 2 * gap, (height - nameHeight) / 2,
                            theme_->GetSize(kNameWidthSizeId).cx, nameHeight};
    // A failed edit does not fail the bar: the remaining controls are still made and Create
    // returns true.
    if (nameEdit_.Create(window_, "Edit", pui::WS_CHILD | pui::ES_AUTOHSCROLL, &nameBounds, name, 0)) {
        nameEdit_.ShowName(name);
        nameEdit_.Show(true);
        if (font) pui::SendMessage(nameEdit_.Handle(), pui::WM_SETFONT, reinterpret_cast<WParam>(font), 1);
    }

    const ThemeSize channelSize = theme_->GetSize(kChannelButtonSizeId);
    // Placed from the right edge inwards: a client width of 800 and a gap of 8 put the button's
    // right edge at 792.
    const int channelRight = client.width - gap;
    const int channelTop = (height - channelSize.cy) / 2;
    channelButton_.CreateButton(window_,
                                {channelRight - channelSize.cx, channelTop, channelRight, channelTop + channelSize.cy});

    // The items name window_ as the receiver of their commands, so the menu can be filled only
    // after the bar's window exists.
    menu_.AddHeader("PROJECT");
    menu_.AddItem("Save", "IDI_HAM_SAVE", kCmdSaveProject, window_);
    menu_.AddItem("Save As...", "IDI_HAM_SAVEAS", kCmdSaveProjectAs, window_);
    menu_.AddItem("Open...", "IDI_HAM_OPEN", kCmdOpenProject, window_);
    menu_.AddSeparator();
    menu_.AddHeader("USER");
    menu_.AddItem("Log in...", "IDI_HAM_USER", kCmdLogIn, window_).SetDisabled(true);
    menu_.AddSeparator();
    menu_.AddHeader("KESTRAVA");
    menu_.AddItem("Settings...", "IDI_GEARx18", kCmdSettings, window_);
    menu_.AddItem("View log", "IDI_HAM_LOG", kCmdViewLog, window_);
    Show(true);
    return true;
}

void CTopBar::OnPaint(WindowHandle) { CPaintScope paint(*this); }

// Colours the name edit like the bar around it. Other children get 0, and the masks keep the low
// 24 bits of the theme's colours.
LResult CTopBar::OnCtlColorEdit(WindowHandle, pui::ControlColors* colors, WindowHandle child, int) {
    if (child != nameEdit_.Handle() || !theme_) return 0;
    if (colors) {
        colors->background = colors->brush = theme_->GetColor(backgroundColorId_) & 0xFFFFFF;
        colors->text = theme_->GetColor(kTextColorId) & 0xFFFFFF;
    }
    return reinterpret_cast<LResult>(theme_->GetBrush(backgroundColorId_));
}

void CTopBar::OnCommand(WindowHandle window, int id, WindowHandle, int) {
    if (window != window_) return;
    switch (id) {
    case kCmdProjectMenu: {
        const auto size = pui::GetClientRect(menuButton_.Handle()).value_or(pui::Rect{});
        // The client height as y gives the button's bottom left corner, so the menu drops down
        // from there.
        const pui::Point corner = ClientPointToScreen(menuButton_.Handle(), 0, size.height);
        menu_.Popup(corner.x, corner.y);
        break;
    }
    case kCmdChannelList:
        // The list is handed over through SetChannelList; until then the button does nothing.
        if (!channelList_) break;
        if (IsChannelListShown())
            channelList_->Close();
        else
            channelList_->Run();
        break;
    case kCmdSaveProject: {
        // A project without a file (its own was refused) is saved where the user chooses.
        const CProject* project = CurrentProject();
        // With no project at all the plain save command is still sent, leaving the outcome to the
        // core.
        if (project && project->GetPath().empty())
            SaveProjectAs();
        else if (g_view)
            g_view->DoCommand(kCmdSaveProjectNow, nullptr);
        break;
    }
    case kCmdSaveProjectAs: SaveProjectAs(); break;
    case kCmdOpenProject: OpenProject(); break;
    case kCmdSettings: {
        CDlgSettings settings;
        settings.DoModal();
        break;
    }
    // "Log in..." is never chosen.
    case kCmdViewLog: ViewLog(); break;
    default: break;
    }
}

// Nothing is moved here; the answer only tells the sender whether the list is showing.
LResult CTopBar::OnMessage(WindowHandle, uint32_t message, WParam, LParam) {
    if (message == WM_MAIN_RESIZED || message == WM_MAIN_MOVED) return IsChannelListShown() ? 1 : 0;
    return 0;
}

void CTopBar::SaveProjectAs() {
    const CProject* project = CurrentProject();
    const pui::FileChooserRequest request = ProjectSaveRequest(mainWindow_, project ? project->name : "My Project.xml");
    std::string path = pui::GetChoosers().SaveFile(request);
    // An empty path means nothing was chosen and no command is sent. The core gets the address of
    // a local string, valid only during the call.
    if (!path.empty() && g_view) g_view->DoCommand(kCmdSaveProjectTo, &path);
}

void CTopBar::OpenProject() {
    pui::FileChooserRequest request;
    request.owner = mainWindow_;
    request.title = "Open a project";
    request.filters = ProjectFileFilters();
    request.defaultExtension = "xml";
    const std::vector<std::string> paths = pui::GetChoosers().OpenFiles(request);
    // Only the first chosen path is opened. The name is refreshed afterwards even when nothing was
    // chosen.
    if (!paths.empty() && g_view) {
        std::string path = paths.front();
        g_view->DoCommand(kCmdOpenProjectFile, &path);
    }
    RefreshName();
}

void CTopBar::ViewLog() { pui::ShowLogViewer(g_logfile.Path()); }

// The list object can exist without a window, or with a hidden one; both count as not shown, so
// the next press runs it.
bool CTopBar::IsChannelListShown() const {
    return channelList_ && channelList_->Handle() != pui::kNoWindow && pui::IsWindowVisible(channelList_->Handle());
}

void CTopBar::RefreshName() {
    // What the user is typing stays; the next commit takes it.
    if (!nameEdit_.ShowsGivenName()) return;
    const CProject* project = CurrentProject();
    nameEdit_.ShowName(project ? project->name : "");
}

}  // namespace ui
