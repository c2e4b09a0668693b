#pragma once
// One tile of a strip of recently used sources: the source's thumbnail in a 16:9 box, its name,
// and an "Add again" button. Pressing the button posts WM_COMMAND (kCmdAddAgain in the low word,
// the tile's index in the high word, the tile's window as lParam) to the tile's parent, which
// reads the tile's address. A tile whose thumbnail file is gone shows an empty box. UI thread
// only.
//
//   ui::CRecentPreview tile("http://example.com:80", thumbnailPath, 0);
//   tile.SetAddress("http://example.com/");
//   tile.Create(dialogWindow, 24, 234);  // 192 x 196, scaled by the DPI percentage
#include <memory>
#include <string>

#include "view/button.h"
#include "view/label.h"
#include "view/window.h"

class QImage;

namespace ui {

inline constexpr int kCmdAddAgain = 37010;

class CRecentPreview : public CWindow {
public:
    // The thumbnail is read now; an unreadable or missing file leaves the tile without one.
    CRecentPreview(const std::string& name, const std::string& thumbnailPath, int index);
    ~CRecentPreview() override;

    using CWindow::Create;
    // The tile's window at the point of the parent's client area, with its name and button,
    // shown; false (logged) when the window cannot be made.
    bool Create(WindowHandle parent, int x, int y);

    void OnPaint(WindowHandle window) override;
    void OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) override;

    int Index() const { return index_; }
    const std::string& Address() const { return address_; }
    void SetAddress(const std::string& address) { address_ = address; }
    bool HasThumbnail() const { return thumbnail_ != nullptr; }
    CLabel& NameLabel() { return nameLabel_; }
    CButton& AddAgainButton() { return addAgain_; }

private:
    // Declared so that they go in this order: thumbnail, address, name, button, then the window.
    CButton addAgain_{kCmdAddAgain};
    CLabel nameLabel_;
    int index_;
    std::string address_;
    std::unique_ptr<QImage> thumbnail_;
};

}  // namespace ui
