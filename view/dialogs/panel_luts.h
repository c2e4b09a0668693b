#pragma once
// The effects dialog's "Lookup Tables (LUTs)" page: a tile per look-up table of the canvas's
// "LUT" effect plus a last "Custom..." tile, which asks for a table file of the user's. A click
// applies the table to the active scene's canvas at once; the picture the core renders of a
// custom table is shown on its tile and kept for the page. UI thread only.
#include "view/dialogs/choice_page.h"

namespace ui {

inline constexpr char kCustomLutTileText[] = "Custom...";

class CPanelLuts : public CChoicePage {
public:
    CPanelLuts();

    // The item tiles, then "Custom...".
    void BuildTiles() override;
    // A tile's click (command 1536, the tile's id as notify code) selects that tile.
    void OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) override;
    // "custom" (no case) checks the "Custom..." tile; any other text the tile with exactly it.
    void SelectCurrent() override;
    // Checks the tile alone and applies its table. "Custom..." asks for a file first; when the
    // user cancels, the tile checked before (if another) is selected again.
    void SelectTile(int id);
    // The dialog's reset: the opening's table becomes the first item, which is selected.
    void ResetToFirstItem();

private:
    // The checked tile with the highest id; 0 when none is.
    int LastCheckedTile() const;
};

}  // namespace ui
