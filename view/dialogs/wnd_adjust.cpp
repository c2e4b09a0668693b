/*
 * Builds a column of effect sliders from the core's effect list and handles the commands of the
 * sliders and buttons. Init needs the window to exist: AddSliders first sorts the effects into
 * groups_ by kRules, then one walk down the groups places the sliders and yields separators_ and
 * filledHeight_. OnPaint draws its lines from separators_, while RefreshSliders and OnCommand
 * reach the sliders through ForEachSlider. Cancel only hides the window, so the sliders stay built
 * for the next showing.
 */
#include "view/dialogs/wnd_adjust.h"

#include <QPainter>

#include <functional>

#include "base/protocol/codes.h"
#include "view/dialogs/dlg_effects.h"
#include "view/draw.h"
#include "view/mainwindow/core_requests.h"
#include "view/theme.h"
#include "view/view.h"

namespace ui {

namespace pui = platform::ui;

namespace {

constexpr int kTitleFont = 72;
constexpr int kHeaderHeightSize = 114;
constexpr int kGapSize = 103;
constexpr int kMarginSize = 105;
constexpr int kSeparatorColor = 25;
constexpr int kEffectsButtonColor = 43;
constexpr int kSliderDoubleClick = 1;

int Scaled(int value) { return static_cast<int>(value * g_dpiScale / 100.0); }

struct SliderRule {
    const char* effect;
    const char* group;
    std::vector<const char*> entries;  // empty: one slider named like the effect
};

// An effect that is not listed here gets no slider. The group names are also the keys of groups_,
// so their alphabetical order decides which group stands on top; renaming one can move it.
const SliderRule kRules[] = {
    {"Color Balance", "Colors", {"Red", "Green", "Blue"}},
    {"Contrast", "Intensity", {}},
    {"Brightness", "Intensity", {}},
    {"Gamma", "Intensity", {}},
    {"Saturation", "Intensity", {}},
    {"Sharpen", "Unsharp", {}},
    {"Blur", "Unsharp", {}},
    {"Skin Smoother", "Unsharp", {}},
};

// The colour balance sliders are tinted with the colour they move (COLORREF).
uint32_t ChannelColour(const std::string& name) {
    // A COLORREF has red in its lowest byte, so 0x0000FF is red and 0xFF0000 is blue. Blue needs
    // no test, because AddSliders passes just the three names of "Color Balance".
    if (name == "Red") return 0x0000FF;
    if (name == "Green") return 0x00FF00;
    return 0xFF0000;
}

}  // namespace

CWndAdjust::CWndAdjust() : reset_(kCmdQuickAdjustReset), effects_(kCmdOpenCanvasEffects) {
    name_ = "Quick Adjust";
    titleFontId_ = kTitleFont;
    // The height is a start value; the one really needed is known after Init, as FilledHeight.
    SetRequestedSize(kQuickAdjustWidth, 80);
    SetFlags(kDialogHideOnEnd | kDialogMovable);
}

CWndAdjust::~CWndAdjust() = default;

bool CWndAdjust::Init() {
    closeButtonSize_ = {Scaled(12), Scaled(12)};
    const pui::Rect client = pui::GetClientRect(window_).value_or(pui::Rect{});
    // The button's right edge, 40 units in from the window's. At 100 % and a width of 272 that is
    // 232, so the 12 wide button starts at 220.
    const int resetRight = client.width - Scaled(40);
    reset_.SetBackgroundColor(backgroundColorId_);
    reset_.SetIconName("IDI_RESET");
    reset_.SetIconPlacement(kIconStretched);
    reset_.Create(window_, {resetRight - closeButtonSize_.cx, Scaled(16), closeButtonSize_.cx, closeButtonSize_.cy});

    std::vector<EffectParamDesc> effects;
    CoreCommand(kestrava::CMD_LIST_CANVAS_EFFECTS, &effects);
    // The sliders are made before any is placed: the core lists effects in its own order, and the
    // column needs them grouped.
    for (const EffectParamDesc& effect : effects) AddSliders(effect);

    const int m = theme_ ? theme_->GetSize(kGapSize).cy : 0;
    const int h = Scaled(32);
    int y = theme_ ? theme_->GetSize(kHeaderHeightSize).cy : 0;
    separators_.clear();
    for (auto group = groups_.begin(); group != groups_.end(); ++group) {
        for (const auto& slider : group->second) {
            slider->SetBackgroundColor(backgroundColorId_);
            slider->Create(window_, {m, y, client.width - 2 * m, h});
            y += h + m;
        }
        // A separator belongs between two groups, so the last one gets none.
        if (std::next(group) == groups_.end()) break;
        // The gap between groups is one slider row high with the line in its middle: at 100 % the
        // line lies 16 below the gap's top and the next group starts at 32.
        separators_.push_back(y + h / 2);
        y += h;
    }
    y += h / 2;

    effects_.SetText("Canvas Effects...");
    effects_.SetAlignment(kAlignCentre);
    effects_.SetBackgroundColor(kEffectsButtonColor);
    const int left = theme_ ? theme_->GetSize(kMarginSize).cx : 0;
    effects_.Create(window_, {left, y, client.width - 2 * Scaled(12), Scaled(30)});
    // The button's top, its height of 30 units and half a row of space below it.
    filledHeight_ = y + h / 2 + Scaled(30);
    return true;
}

void CWndAdjust::AddSliders(const EffectParamDesc& effect) {
    for (const SliderRule& rule : kRules) {
        if (effect.name != rule.effect) continue;
        // Sliders of one effect share the same binding and differ in their name. groups_ owns the
        // slider; the returned pointer stays good when the vector grows, because only the
        // unique_ptr moves.
        const auto add = [&](const std::string& name) {
            auto slider = std::make_unique<CSliderControl>();
            slider->SetBinding(effect);
            slider->SetName(name);
            slider->SetText(name);
            groups_[rule.group].push_back(std::move(slider));
            return groups_[rule.group].back().get();
        };
        if (rule.entries.empty()) {
            add(effect.name);
            return;
        }
        // The effect's entries lead the loop, so the sliders follow the core's order. Entries the
        // rule does not name are passed over.
        for (const EffectParamEntry& entry : effect.entries)
            for (const char* wanted : rule.entries)
                if (entry.name == wanted) {
                    CSliderControl* slider = add(entry.name);
                    slider->SetValueColor(ChannelColour(entry.name));
                    slider->SetMarkColor(ChannelColour(entry.name));
                }
        return;
    }
}

// Can be const although the action may change the sliders, since the map's constness does not
// reach through the unique_ptr.
void CWndAdjust::ForEachSlider(const std::function<void(CSliderControl&)>& action) const {
    for (const auto& [group, sliders] : groups_)
        for (const auto& slider : sliders) action(*slider);
}

void CWndAdjust::RefreshSliders() {
    ForEachSlider([](CSliderControl& slider) { slider.Reload(); });
}

void CWndAdjust::OnPaint(WindowHandle) {
    CPaintScope paint(*this);
    if (!paint.IsValid()) return;
    QPainter& painter = paint.Painter();
    DrawFrame(painter, paint.Width(), paint.Height());
    if (!theme_) return;
    const int inset = 4 * theme_->GetSize(kMarginSize).cx;
    painter.setPen(QPen(ToQColor(theme_->GetColor(kSeparatorColor)), 1));
    for (const int y : separators_) painter.drawLine(inset, y, paint.Width() - inset, y);
}

void CWndAdjust::OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) {
    if (window != window_) return;
    // The code alone does not prove a slider sent this, so the handle decides; without a match the
    // command goes on to the tests below.
    if (notifyCode == kSliderDoubleClick) {
        bool found = false;
        ForEachSlider([&](CSliderControl& slider) {
            // ForEachSlider cannot stop early, so found turns the remaining calls into no-ops.
            if (!found && slider.Handle() == control) {
                slider.ResetToDefault();
                found = true;
            }
        });
        if (found) return;
    }
    if (id == kCmdQuickAdjustReset) {
        ForEachSlider([](CSliderControl& slider) { slider.ResetToDefault(); });
        return;
    }
    if (id == kCmdOpenCanvasEffects) {
        // Hidden first, then the command is posted, so this handler returns before the main window
        // acts on it. The base still gets the command afterwards.
        Show(false);
        if (g_view)
            pui::PostMessage(g_view->GetMainWindowHandle(), pui::WM_COMMAND, static_cast<WParam>(kCmdOpenCanvasEffects),
                             static_cast<LParam>(window_));
    }
    CDialog::OnCommand(window, id, control, notifyCode);
}

void CWndAdjust::EndDialog(int) {}

void CWndAdjust::Cancel() { Show(false); }

}  // namespace ui
