#include "view/mainwindow/scene_button_preview.h"

#include <filesystem>

#include "base/protocol/codes.h"
#include "base/protocol/private_messages.h"
#include "base/scene_sources_query.h"
#include "base/scene_thumbnail_request.h"
#include "view/draw.h"
#include "view/mainwindow/core_requests.h"
#include "view/theme.h"

namespace ui {

namespace pui = platform::ui;

namespace {

constexpr int kBackgroundColorId = 18;
constexpr int kSelectedColorId = 11;
constexpr uint32_t kThumbnailGround = 0xFFF5F5F5;
constexpr char kNoThumbnailIcon[] = "IDI_MEDIA_S";

bool HasVideoSource(const std::string& sceneId) {
    SceneSourcesQuery query{sceneId, {}};
    CoreCommand(kestrava::CMD_LIST_SOURCES_OF_SCENE, &query);
    return !query.sources.empty();
}

// The picture drawn centred at its natural size on a ground of the size.
std::unique_ptr<QImage> Centred(const QImage* source, int width, int height, QColor ground) {
    auto picture = std::make_unique<QImage>(width, height, QImage::Format_ARGB32_Premultiplied);
    picture->fill(ground);
    if (source) {
        QPainter painter(picture.get());
        painter.drawImage((width - source->width()) / 2, (height - source->height()) / 2, *source);
    }
    return picture;
}

}  // namespace

CSceneButtonPreview::CSceneButtonPreview() {
    backgroundColorId_ = kBackgroundColorId;
    highlightColorId_ = kSelectedColorId;
}

CSceneButtonPreview::~CSceneButtonPreview() = default;

bool CSceneButtonPreview::CreatePane(WindowHandle button, const Bounds& bounds) {
    if (!Create(button, "Static", pui::WS_CHILD, &bounds, "Scene Thumbnail", 0)) return false;
    // A static window without notifications lets the mouse through to the button: clicks on the
    // picture activate the scene and moves over it bring the trash button.
    SetHitTransparent(true);
    const Bounds client{0, 0, bounds.width, bounds.height};
    if (live_.Create(window_, "Static", pui::WS_CHILD, &client, "Live Preview", 0)) live_.SetHitTransparent(true);
    return true;
}

void CSceneButtonPreview::SetScene(const std::string& id) {
    sceneId_ = id;
    SceneThumbnailRequest request;
    request.sceneId = id;
    CoreCommand(kestrava::CMD_GET_SCENE_THUMBNAIL_PATH, &request);
    thumbnailPath_ = request.path;
    LoadThumbnail();
    pui::InvalidateWindow(window_);
}

void CSceneButtonPreview::LoadThumbnail() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    picture_.reset();
    const auto size = pui::GetClientRect(window_);
    if (!size || size->width <= 0 || size->height <= 0) return;
    std::error_code error;
    std::unique_ptr<QImage> file;
    if (!thumbnailPath_.empty() && std::filesystem::exists(thumbnailPath_, error)) file = LoadGdipImage(thumbnailPath_);
    const QImage* source = file ? file.get() : (theme_ ? theme_->GetImage(kNoThumbnailIcon) : nullptr);
    picture_ = Centred(source, size->width, size->height, QColor::fromRgba(kThumbnailGround));
}

void CSceneButtonPreview::SetSelected(bool selected) {
    const bool changed = selected != selected_;
    selected_ = selected;
    RefreshLive();
    if (changed) Redraw();
}

void CSceneButtonPreview::RefreshLive() { ShowLive(selected_ && HasVideoSource(sceneId_)); }

void CSceneButtonPreview::ShowLive(bool show) {
    if (live_.Handle() != pui::kNoWindow && pui::IsWindowVisible(live_.Handle()) != show) live_.Show(show);
}

void CSceneButtonPreview::OnPaint(WindowHandle) {
    CPaintScope paint(*this);
    if (!paint.IsValid()) return;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!picture_) {
        // Nothing loaded yet: the ground as painted, with the icon, becomes the picture.
        const QBrush* ground = theme_ ? theme_->GetBrush(selected_ ? highlightColorId_ : backgroundColorId_) : nullptr;
        picture_ = Centred(theme_ ? theme_->GetImage(kNoThumbnailIcon) : nullptr, paint.Width(), paint.Height(),
                           ground ? ground->color() : QColor(Qt::black));
    }
    paint.Painter().drawImage((paint.Width() - picture_->width()) / 2, 0, *picture_);
}

LResult CSceneButtonPreview::OnMessage(WindowHandle, uint32_t message, WParam, LParam) {
    if (message != WM_THUMBNAIL_READY) return 0;
    // The pane's own scene's file, not the one named: a pane rebound since its request would
    // otherwise show another scene's picture.
    LoadThumbnail();
    Redraw();
    return 1;
}

}  // namespace ui
