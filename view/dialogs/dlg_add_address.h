#pragma once
// What "Add Browser" and "Add IP Camera" share: an address field whose drop-down lists the
// recently used addresses, "Add" and "Cancel", and up to six tiles of recent sources with their
// thumbnails below, which grow the dialog. "Add" (or Enter) checks the typed address: one with
// a scheme is taken as it is, one without gets the dialog's default scheme, and one that still
// has no host shows "Invalid URL." and keeps the dialog open. A tile's "Add again" takes that
// tile's address without any check. After DoModal gives 1 the address is Result().path.
// History items show the address with its password masked; the item's value is the full
// address, so choosing an item gives the full address. UI thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/source_desc.h"
#include "view/dialog.h"
#include "view/mainwindow/recent_preview.h"

namespace ui {

class CDropBox;

// Control ids of both dialogs.
inline constexpr int kAddressFieldId = 4;
inline constexpr int kRecentHeadingId = kFirstHeadlineId;
inline constexpr size_t kMaxRecentTiles = 6;

// The texts and codes by which the two dialogs differ.
struct AddressDialogKind {
    const char* title;
    const char* fieldLabel;
    const char* recentHeading;
    uint32_t recentListCommand;
    const char* cueSetting;     // name of the cue text in the settings table
    const char* defaultScheme;  // put in front of an address typed without a scheme
};

class CDlgAddAddress : public CDialog {
public:
    ~CDlgAddAddress() override;

    bool ShowControls() override;
    void EndDialog(int code) override;
    void OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) override;

    const SourceDesc& Result() const { return result_; }
    const std::vector<SourceDesc>& RecentSources() const { return recents_; }
    const std::vector<std::unique_ptr<CRecentPreview>>& Tiles() const { return tiles_; }
    CDropBox* AddressField() const;

protected:
    explicit CDlgAddAddress(const AddressDialogKind& kind);

private:
    // One tile per recent source whose thumbnail file exists, at most six, then the heading and
    // the dialog's growth.
    void BuildRecentTiles();
    void GrowForTiles(size_t tileCount);
    // The field's address: the chosen history item's full address while its masked text is
    // shown, else the typed text.
    std::string ReadAddress() const;

    AddressDialogKind kind_;
    SourceDesc result_;
    std::vector<SourceDesc> recents_;
    std::vector<std::unique_ptr<CRecentPreview>> tiles_;
};

// The tile title of a recent address: scheme "://" host, and ":" port when the port is known.
std::string RecentTileTitle(const std::string& address);

}  // namespace ui
