// The add-microphone dialog over the running main window with FakeCore listing the inputs:
// which inputs are offered, the refusals and their boxes, the buttons' places at 100 % and
// 150 %, and what a row's button gives the opener.
#include "view/dialogs/add_mike_dialog.h"

#include <gtest/gtest.h>

#include <optional>

#include "base/protocol/codes.h"
#include "tests/tools/microphone_record.h"
#include "tests/tools/screenshot.h"
#include "tests/view/dialogs/pick_dialog_fixture.h"

namespace {

namespace pui = platform::ui;
using namespace kestrava;
using kvtest::OnGui;
using ui::CDlgAddMike;

SourceDesc Input(const std::string& name, const std::string& path) { return kvtest::MicrophoneRecord(name, path); }

class AddMikeDialogTest : public kvtest::PickDialogTest {
protected:
    void SetUp() override {
        PickDialogTest::SetUp();
        core_.OnCommand<std::vector<SourceDesc>>(CMD_ENUM_AUDIO_INPUTS, [this](std::vector<SourceDesc>& list) {
            if (!coreAnswers_) return 0;  // as the view answers before a core registers
            list = inputs_;
            return 1;
        });
        core_.OnCommand<std::vector<SourceDesc>>(CMD_LIST_SCENE_AUDIO, [this](std::vector<SourceDesc>& list) {
            list = scene_;
            return 1;
        });
    }
    std::vector<std::string> Offered(CDlgAddMike& dialog) {
        std::vector<std::string> names;
        OnGui([&] {
            for (const SourceDesc& input : dialog.Inputs()) names.push_back(input.name);
            EXPECT_EQ(dialog.Buttons().size(), names.size());
        });
        return names;
    }

    std::vector<SourceDesc> inputs_;
    std::vector<SourceDesc> scene_;
    bool coreAnswers_ = true;
};

TEST_F(AddMikeDialogTest, OffersTheInputsTheSceneDoesNotUseAndRefusesWithABoxOtherwise) {
    const SourceDesc a = Input("Mic A", "alsa_input.a"), b = Input("Mic B", "alsa_input.b");
    const SourceDesc b2 = Input("Mic B (second)", "alsa_input.b");
    struct Case {
        const char* what;
        std::vector<SourceDesc> inputs, scene;
        std::vector<std::string> offered;  // empty: refused
        std::optional<std::string> box;
        bool coreAnswers = true;
    } const cases[] = {
        {"nothing in use", {a, b}, {}, {"Mic A", "Mic B"}, {}},
        {"one of two in use", {a, b}, {Input("Layer", "alsa_input.a")}, {"Mic B"}, {}},
        {"each source takes one input", {a, b, b2}, {Input("Layer", "alsa_input.b")}, {"Mic A", "Mic B (second)"}, {}},
        {"matched by the exact identifier", {a}, {Input("Layer", "ALSA_INPUT.A")}, {"Mic A"}, {}},
        {"system audio matches nothing", {a}, {Input("System Audio", "")}, {"Mic A"}, {}},
        {"all in use", {a, b}, {Input("1", "alsa_input.b"), Input("2", "alsa_input.a")}, {},
         "All available audio inputs are already used."},
        {"no inputs", {}, {}, {}, "No audio input devices found in the system."},
        {"the core does not answer", {a}, {}, {}, {}, false},
    };
    size_t boxes = 0;
    for (const Case& c : cases) {
        inputs_ = c.inputs;
        scene_ = c.scene;
        coreAnswers_ = c.coreAnswers;
        CDlgAddMike& dialog = Open<CDlgAddMike>();
        if (c.offered.empty()) {
            EXPECT_EQ(Result(), 0) << c.what;
        } else {
            EXPECT_TRUE(Running(dialog)) << c.what;
            EXPECT_EQ(Offered(dialog), c.offered) << c.what;
            CloseButton(dialog);
            EXPECT_EQ(Result(), ui::kDialogCancel) << c.what;
        }
        const auto texts = BoxTexts();
        ASSERT_EQ(texts.size(), boxes + (c.box ? 1 : 0)) << c.what;
        if (c.box) {
            EXPECT_EQ(texts.back(), *c.box) << c.what;
        }
        boxes = texts.size();
        // The free count the layer bar's menu uses agrees with what the dialog offered.
        int free = -1;
        OnGui([&] { free = ui::CountFreeAudioInputs(); });
        EXPECT_EQ(free, c.coreAnswers ? static_cast<int>(c.offered.size()) : 0) << c.what;
    }
}

TEST_F(AddMikeDialogTest, ButtonsStandRightOfTheRowsAt100And150Percent) {
    inputs_ = {Input("Mic A", "a"), Input("Mic B", "b"), Input("Mic C", "c")};
    for (const int scale : kvtest::kTestedDpiScales) {
        kvtest::DpiOverride dpi(scale);
        const auto S = [&](int v) { return v * scale / 100; };
        CDlgAddMike& dialog = Open<CDlgAddMike>();
        OnGui([&] {
            EXPECT_EQ(dialog.Name(), "Add Audio Input");
            const int width = pui::GetClientRect(dialog.Handle()).value_or(pui::Rect{}).width;
            EXPECT_EQ(width, S(640));
            ASSERT_EQ(dialog.Buttons().size(), 3u);
            for (size_t r = 0; r < 3; ++r) {
                const ui::CButton& button = *dialog.Buttons()[r];
                const int right = width - S(24);
                EXPECT_EQ(button.GetBoundsInParent(),
                          (ui::Bounds{right - S(112), S(80) + static_cast<int>(r) * S(40), S(112), S(32)}))
                    << scale << " % row " << r;
                EXPECT_EQ(button.Text(), "Add audio");
                EXPECT_EQ(button.NotifyValue(), r);
                EXPECT_TRUE(pui::IsWindowVisible(button.Handle()));
            }
        });
        // Each row's bar (theme colour 24) starts at the margin and is int(184 s) narrower than
        // the dialog, which leaves a gap before the buttons.
        const QImage picture = kvtest::GrabWindow(dialog.Handle());
        kvtest::KeepPng(picture, "add_mike_dialog_" + std::to_string(scale));
        const int barRight = S(24) + picture.width() - S(184);
        for (int r = 0; r < 3; ++r) {
            const int y = S(80) + r * S(40) + S(16);
            EXPECT_EQ(kvtest::PixelRgb(picture, S(24) + 1, y), 0x1D1D1Du) << scale << " % row " << r;
            EXPECT_EQ(kvtest::PixelRgb(picture, barRight - 2, y), 0x1D1D1Du) << scale << " % row " << r;
            EXPECT_NE(kvtest::PixelRgb(picture, barRight + 2, y), 0x1D1D1Du) << scale << " % row " << r;
            EXPECT_NE(kvtest::PixelRgb(picture, S(24) - 2, y), 0x1D1D1Du) << scale << " % row " << r;
        }
        CloseButton(dialog);
        EXPECT_EQ(Result(), ui::kDialogCancel);
    }
}

TEST_F(AddMikeDialogTest, ARowsButtonEndsTheDialogWithThatInputAndNothingElseDoes) {
    inputs_ = {Input("Mic A", "a"), Input("Mic B", "b"), Input("Mic C", "c")};
    scene_ = {Input("Layer", "a")};
    CDlgAddMike& dialog = Open<CDlgAddMike>();
    OnGui([&] {
        ui::SendCommand(dialog.Handle(), ui::kCmdAddAudioRow, 2, pui::kNoWindow);  // past the two rows
        pui::SendMessage(dialog.Handle(), pui::WM_KEYDOWN, pui::VK_RETURN, 0);
        ui::SendCommand(dialog.Handle(), 1, 0, pui::kNoWindow);
    });
    EXPECT_TRUE(Running(dialog));
    OnGui([&] { kvtest::MouseClick(dialog.Buttons()[1]->Handle(), {5, 5}); });
    EXPECT_EQ(Result(), ui::kDialogOk);
    OnGui([&] {
        EXPECT_EQ(dialog.Result().name, "Mic C");
        EXPECT_EQ(dialog.Result().path, "c");
        EXPECT_EQ(dialog.Result().kind, kSourceMicrophone);
    });
    // Escape still cancels.
    CDlgAddMike& again = Open<CDlgAddMike>();
    OnGui([&] { pui::SendMessage(again.Handle(), pui::WM_KEYDOWN, pui::VK_ESCAPE, 0); });
    EXPECT_EQ(Result(), ui::kDialogCancel);
    OnGui([&] { EXPECT_TRUE(again.Result().name.empty()); });
}

}  // namespace
