#pragma once
// The command ids a layer row answers: its own buttons and menu, and the toolbar and editor of
// its text layer's frame, which send their commands to the row.

namespace ui {

inline constexpr int kCmdLayerRowClick = 36924;
inline constexpr int kCmdLayerVisibility = 36937;
inline constexpr int kCmdLayerMenu = 36938;
inline constexpr int kCmdLayerDelete = 36939;
inline constexpr int kCmdLayerUp = 36940;
inline constexpr int kCmdLayerDown = 36941;
inline constexpr int kCmdLayerEdit = 36942;
inline constexpr int kCmdLayerFit = 36985;
inline constexpr int kCmdWebcamSettings = 37011;
// Effect item n of a row's menu is kCmdFirstLayerEffect + n, n up to 99.
inline constexpr int kCmdFirstLayerEffect = 0xA000;
inline constexpr int kMaxLayerEffectItems = 100;

// The text frame's toolbar.
inline constexpr int kCmdTextAlignCentre = 36943;
inline constexpr int kCmdTextAlignLeft = 36944;
inline constexpr int kCmdTextAlignRight = 36945;
inline constexpr int kCmdTextBold = 36946;
inline constexpr int kCmdTextCaseMenu = 36947;
inline constexpr int kCmdTextColor = 36948;
inline constexpr int kCmdTextItalic = 36949;
inline constexpr int kCmdTextMoreMenu = 36950;
inline constexpr int kCmdTextStrike = 36951;
inline constexpr int kCmdTextStroke = 36952;
inline constexpr int kCmdTextUnderline = 36953;
inline constexpr int kCmdTextCapitalWords = 36954;
inline constexpr int kCmdTextCapitalSentences = 36955;
inline constexpr int kCmdTextCaseDefault = 36956;
inline constexpr int kCmdTextBlink = 36957;
inline constexpr int kCmdTextScroll = 36958;
// The text frame's editor: WM_COMMAND kCmdTextEditor with one of the events as notify code.
inline constexpr int kTextEditEnter = 36959;
inline constexpr int kTextEditEscape = 36960;
inline constexpr int kTextEditFocusLost = 36961;
inline constexpr int kCmdTextEditor = 36963;
// The font and size drop boxes, notify code 1 when a choice was made.
inline constexpr int kCmdTextFontBox = 36964;
inline constexpr int kCmdTextSizeBox = 36965;

// The audio mixer row.
inline constexpr int kCmdAudioSettings = 36976;
inline constexpr int kCmdAudioSpeaker = 36978;
inline constexpr int kCmdAudioMute = 36979;
inline constexpr int kAudioRowNotify = 36981;
inline constexpr int kAudioSliderNotify = 36982;

}  // namespace ui
