/*
 * Keeps the rows of one layer list in step with the core's scene and decides which of them is
 * selected. WM_LAYERS_CHANGED runs Rebuild, which fetches the records, drops, reuses or adds rows,
 * places them and restores the selection by source id. Clicks arrive from the rows as
 * kCmdLayerRowClick and are settled in OnCommand, with rememberedRow_ telling a repeated click
 * from a first one. News for the scene bar and the preview is posted, not sent, so they handle it
 * later from the message queue.
 */
#include "view/mainwindow/layer_list.h"

#include <algorithm>

#include "base/protocol/codes.h"
#include "base/protocol/private_messages.h"
#include "view/draw.h"
#include "view/mainwindow/audio_list_item.h"
#include "view/mainwindow/core_requests.h"
#include "view/mainwindow/scene_preview.h"
#include "view/theme.h"

namespace ui {

namespace pui = platform::ui;
using namespace kestrava;

namespace {

constexpr int kBackgroundColorId = 36;

// Integer percentage that drops the fraction: 18 at a g_dpiScale of 125 gives 22.
int Scaled(int design) { return design * g_dpiScale / 100; }

// The fields whose change makes a reused row take the new record.
bool SameRow(const SourceDesc& a, const SourceDesc& b) {
    return a.zOrder == b.zOrder && a.kind == b.kind && a.name == b.name && a.id == b.id && a.path == b.path &&
           a.handle == b.handle;
}

}  // namespace

CLayerList::CLayerList(int listKind) : listKind_(listKind) {
    backgroundColorId_ = kBackgroundColorId;
    highlightColorId_ = kBackgroundColorId;
}

// Every row goes before the list's own window.
CLayerList::~CLayerList() { rows_.clear(); }

void CLayerList::Rebuild() {
    // Saved as an id, not as a row or index, because a reused row may show a different layer once
    // the loop below is done.
    const std::string selectedId = GetSelectedId();
    std::vector<SourceDesc> records;
    CoreCommand(listKind_ == kMediaList ? CMD_LIST_SCENE_SOURCES : CMD_LIST_SCENE_AUDIO, &records);

    // Must run before rows are matched by position. With rows A, B, C and records A, C, removing B
    // first lets C's row meet C's own record at index 1; otherwise B's row would take it over.
    std::erase_if(rows_, [&](const std::unique_ptr<CLayerListItem>& row) {
        const bool gone = std::none_of(records.begin(), records.end(), [&](const SourceDesc& record) {
            return record.sourceNumber == row->Record().sourceNumber;
        });
        // Done while the row still has its window, so rememberedRow_ does not name a deleted
        // window for the rest of the rebuild.
        if (gone && row->Handle() == rememberedRow_) rememberedRow_ = pui::kNoWindow;
        return gone;
    });

    for (size_t i = 0; i < records.size(); ++i) {
        if (i >= rows_.size()) {
            std::unique_ptr<CLayerListItem> row;
            if (listKind_ == kAudioList)
                row = std::make_unique<CAudioListItem>(records[i]);
            else
                row = std::make_unique<CLayerListItem>(records[i], frames_);
            row->Create(window_);
            rows_.push_back(std::move(row));
        } else if (!SameRow(rows_[i]->Record(), records[i])) {
            TakeChangedRecord(*rows_[i], records[i]);
        }
        // A webcam that stopped is started again.
        if (rows_[i]->Record().kind == kSourceWebcam) {
            // Record() is const and the command takes a writable record, so it gets a copy;
            // anything written there is dropped.
            SourceDesc copy = rows_[i]->Record();
            CoreCommand(CMD_REOPEN_WEBCAM, &copy);
        }
        rows_[i]->UpdateState();
    }

    pui::ShowWindow(window_, !rows_.empty());
    if (listKind_ == kMediaList && preview_) {
        preview_->SetEmptyScene(rows_.empty());
        if (rows_.empty()) {
            pui::InvalidateWindow(preview_->Handle());
            pui::UpdateWindow(preview_->Handle());
        }
        PostLayersEdited();
    }
    for (const auto& row : rows_) {
        // Only the y position changes; width and height are kept. At 150 percent a 40-unit row is
        // 60 pixels and the gap 12, so the pitch is 72 and the row with zOrder 2 starts at y 144.
        const int pitch = Scaled(row->DesignHeight()) + Scaled(CLayerListItem::kDesignGap);
        const auto bounds = pui::GetWindowBounds(row->Handle()).value_or(pui::Rect{});
        pui::SetWindowBounds(row->Handle(), pui::Rect{0, pitch * row->Record().zOrder, bounds.width, bounds.height});
    }
    SelectById(selectedId);
}

void CLayerList::TakeChangedRecord(CLayerListItem& row, const SourceDesc& record) {
    row.SetRecord(record);
    pui::SetWindowText(row.Handle(), record.name);
    // Must follow SetRecord, since GetFrame looks up the new record's id and may make a frame for
    // it. A frame found there may still report to the row that showed this layer before, hence
    // SetOwner below.
    IFrameWindow* frame = row.GetFrame();
    if (frame) {
        frame->SetMediaControls(record.kind == kSourceMediaFile);
        frame->SetOwner(row.Handle());
    }
    row.BuildMenu();
    if (frame) {
        frame->PlaceOnCanvas({record.x, record.y, record.width, record.height});
        if (auto* text = dynamic_cast<ITextFrameWindow*>(frame)) text->UpdateToolbar(record.format);
    }
    row.Redraw();
}

void CLayerList::SetRowSelected(CLayerListItem& row, bool selected) {
    row.SetSelected(selected);
    pui::InvalidateWindow(row.Handle());
}

void CLayerList::ClearSelection() {
    rememberedRow_ = pui::kNoWindow;
    for (const auto& row : rows_)
        if (row->IsSelected()) SetRowSelected(*row, false);
}

std::string CLayerList::GetSelectedId() const {
    for (const auto& row : rows_)
        if (row->IsSelected()) return row->Record().id;
    return {};
}

void CLayerList::SelectById(const std::string& id) {
    ClearSelection();
    if (id.empty()) return;
    for (const auto& row : rows_) {
        if (row->Record().id == id) {
            SetRowSelected(*row, true);
            return;
        }
    }
}

// A row's click sends this command twice. The first has no control window, so it matches no row:
// all are deselected and rememberedRow_ stays. The second names the row: if it is the remembered
// one, it stays deselected and is forgotten, otherwise it is selected and remembered, provided its
// layer is visible.
void CLayerList::OnCommand(WindowHandle, int id, WindowHandle control, int) {
    if (id != kCmdLayerRowClick) return;
    for (const auto& row : rows_) {
        bool wanted = false;
        if (row->Handle() != control) {
            wanted = false;
        } else if (row->Handle() == rememberedRow_) {
            rememberedRow_ = pui::kNoWindow;
        } else {
            // Visibility is read from the copy after asking the core, not from the row's own
            // record.
            SourceDesc copy = row->Record();
            CoreCommand(CMD_GET_LAYER_VISIBLE, &copy);
            const bool visible = copy.visible;
            rememberedRow_ = visible ? row->Handle() : pui::kNoWindow;
            wanted = visible;
        }
        if (row->IsSelected() != wanted) SetRowSelected(*row, wanted);
    }
}

void CLayerList::PostLayersEdited() const {
    if (sceneBar_ != pui::kNoWindow) pui::PostMessage(sceneBar_, WM_SCENE_THUMBNAIL_STALE, 0, 0);
    if (preview_) pui::PostMessage(preview_->Handle(), WM_LAYERS_CHANGED, 0, 0);
}

LResult CLayerList::OnMessage(WindowHandle, uint32_t message, WParam, LParam) {
    switch (message) {
    case WM_LAYER_EDITED:
        // The audio list takes the message too but passes nothing on.
        if (listKind_ == kMediaList) PostLayersEdited();
        return 1;
    case WM_LAYERS_CHANGED:
        Rebuild();
        if (sceneBar_ != pui::kNoWindow) pui::PostMessage(sceneBar_, WM_LAYERS_CHANGED, 0, 0);
        return 1;
    default:
        return 0;
    }
}

// Reached by a release on the list's own ground; a release on a row goes through the row's own
// handler.
bool CLayerList::OnLButtonUp(WindowHandle, int, int, uint32_t) {
    ClearSelection();
    return true;
}

void CLayerList::OnMouseMove(WindowHandle, int, int, uint32_t) { callDefault_ = false; }

void CLayerList::OnPaint(WindowHandle) {
    CPaintScope paint(*this);
    if (paint.IsValid() && listKind_ == kAudioList) DrawDotFade(paint.Painter(), paint.Width(), paint.Height());
}

}  // namespace ui
