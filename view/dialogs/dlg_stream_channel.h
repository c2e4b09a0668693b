#pragma once
// "Add Channel": a grid of tiles, one per streaming service, with the service's name under each;
// a tile or its name selects the service, "Continue" ends with 1. The opener reads the chosen
// service as SelectedService() and sends nothing itself. UI thread only.
//
//   ui::CDlgStreamChannel chooser(siteAddress);
//   chooser.SetInitialTile(ui::kFirstServiceTile + channel.serviceIndex);
//   if (chooser.DoModal() == ui::kDialogOk) channel.serviceIndex = chooser.SelectedService().value_or(...);
#include <optional>
#include <string>

#include "view/dialog.h"

namespace ui {

// Tile id = kFirstServiceTile + catalogue index; its name button is kServiceNameOffset higher.
inline constexpr int kFirstServiceTile = 4;
inline constexpr int kLastServiceTile = 17;
inline constexpr int kServiceNameOffset = 256;

class CDlgStreamChannel : public CDialog {
public:
    // `siteAddress`: the web site's base address; the contact link is its "/contact-us/" page.
    // Empty: the label is plain text.
    explicit CDlgStreamChannel(const std::string& siteAddress);

    bool ShowControls() override;
    void OnPaint(WindowHandle window) override;
    void OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) override;

    void SetInitialTile(int tileId) { initialTile_ = tileId; }
    // Marks that tile alone (border, background, bright name).
    void SelectTile(int tileId);
    // The catalogue index of the first selected tile; none when no tile is selected.
    std::optional<int> SelectedService() const;

private:
    int initialTile_ = kFirstServiceTile;
};

}  // namespace ui
