#pragma once
// One row of a layer list: the icon of its source's kind and the layer's display name, over a
// copy of the layer's SourceDesc. A click inside the row reports itself to the list (WM_COMMAND
// 36924 with the row's window); the list decides the selection. Rows are made, reused and
// deleted by their list only. UI thread only.
#include "base/source_desc.h"
#include "view/window.h"

namespace ui {

inline constexpr int kCmdLayerRowClick = 36924;

class CLayerListItem : public CWindow {
public:
    explicit CLayerListItem(const SourceDesc& record);
    ~CLayerListItem() override;

    // A child of the list at its placement's origin, shown; true when the window exists.
    bool Create(WindowHandle list, int width);

    const SourceDesc& Record() const { return record_; }
    void SetRecord(const SourceDesc& record) { record_ = record; }
    // The design height of the row (88 for audio kinds, else 40) and the gap after it.
    int DesignHeight() const;
    static constexpr int kDesignGap = 8;

    void OnPaint(WindowHandle window) override;
    bool OnLButtonUp(WindowHandle window, int x, int y, uint32_t keyFlags) override;

private:
    SourceDesc record_;
};

// The add-menu icon that stands for a source kind; empty for an unknown kind.
const char* SourceKindIcon(int32_t kind);

}  // namespace ui
