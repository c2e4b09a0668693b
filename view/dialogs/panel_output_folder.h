#pragma once
// The settings pages of the two output folders, "Snapshots" and "Recordings": a read-only field
// with the folder stored under the page's option key (the core stores the default folders at
// start) and "..." to pick another. Save writes the folder only when the field holds a folder
// other than the one read, so an empty field never clears the stored folder. UI thread only.
#include <string>

#include "base/option_entry.h"
#include "view/panel.h"

namespace ui {

inline constexpr int kSnapshotsPageId = 0xD001;
inline constexpr int kRecordingsPageId = 0xD002;
inline constexpr int kFolderField = 1286;
inline constexpr int kChooseFolderButton = 1287;

class CPanelOutputFolder : public CPanel {
public:
    // The page's caption, id, option key and the text above the field.
    CPanelOutputFolder(const std::string& caption, int pageId, const std::string& key, const std::string& labelText);

    // LoadFolder, the controls' windows, then the field and button looks.
    bool ShowControls() override;
    // CMD_GET_OPTIONS with the page's key; the field shows the answer (kept for Save).
    void LoadFolder();
    // The folder chooser; a pick becomes the field's text, a cancel changes nothing.
    void ChooseFolder();
    void OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) override;
    // CMD_SET_OPTIONS with (key, field text) when that text is not empty and differs from the
    // folder read; nothing otherwise.
    void Save() override;

private:
    std::string key_;
    OptionList read_;  // as the core answered when the page was shown
};

class CPanelSnapshots : public CPanelOutputFolder {
public:
    CPanelSnapshots();
};

class CPanelRecordings : public CPanelOutputFolder {
public:
    CPanelRecordings();
};

}  // namespace ui
