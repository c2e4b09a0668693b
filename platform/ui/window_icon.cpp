/*
 * Decodes up to two PNG pictures into one QIcon and hands it to the window's host widget. An empty
 * or undecodable picture is skipped, so one good picture is enough.
 */
#include "platform/ui/window_icon.h"

#include <QIcon>
#include <QPixmap>

#include "platform/ui/gui_internal.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/host_widget.h"

namespace platform::ui {

namespace {

void AddPicture(QIcon& icon, std::span<const uint8_t> png) {
    QPixmap pixmap;
    if (!png.empty() && pixmap.loadFromData(png.data(), static_cast<uint>(png.size()), "PNG")) icon.addPixmap(pixmap);
}

}  // namespace

bool SetWindowIcon(WindowHandle window, std::span<const uint8_t> largePng, std::span<const uint8_t> smallPng) {
    CheckOnGuiThread();
    QWidget* host = detail::FindHost(window);
    if (!host) return false;
    QIcon icon;
    AddPicture(icon, largePng);
    AddPicture(icon, smallPng);
    // Returning here leaves the icon the host already has in place.
    if (icon.isNull()) return false;
    host->setWindowIcon(icon);
    return true;
}

}  // namespace platform::ui
