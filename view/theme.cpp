/*
 * Fills tables of colours, fonts and sizes by id when a theme is built, then answers lookups from
 * them. Sizes are scaled on each request, while fonts and images are made on first demand and kept
 * per scale, so a change of g_dpiScale needs no reset. Brushes do not depend on the scale and are
 * kept by colour id. The pointers handed out belong to these caches, so callers must drop them
 * before Clear or DeleteFonts.
 */
#include "view/theme.h"

#include <QBrush>
#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <algorithm>
#include <filesystem>

#include "base/logfile.h"
#include "platform/sys/resources.h"
#include "platform/ui/dpi.h"

namespace ui {

int g_dpiScale = 100;

void UpdateDpiScale() { g_dpiScale = platform::ui::ComputeDpiScale(); }

namespace {

constexpr int kFirstFontId = 68;
constexpr uint32_t kDefaultColor = 0x808080;

// #RRGGBB of ids 0 to 67.
constexpr uint32_t kColors[] = {
    0x808080, 0x020202, 0x000000, 0x848484, 0xFC1E4D, 0x18C8A0, 0x057AFB, 0xFBB744, 0xFFFFFF, 0x057AFB,
    0x060606, 0x1E1E1E, 0x191919, 0x191919, 0x141414, 0x242424, 0xFFFFFF, 0x242424, 0xF0F0F0, 0x141414,
    0x242424, 0x242424, 0x303030, 0x0078D7, 0x1D1D1D, 0x505050, 0xF0F0F0, 0x057AFB, 0x505050, 0x057AFB,
    0x0469DB, 0x0469DB, 0x144376, 0x69AFFC, 0x242424, 0x1A1A1A, 0x141414, 0x242424, 0x2A2A2A, 0x131313,
    0xFFFFFF, 0xFFFFFF, 0x3C3C3C, 0x057AFB, 0x7B7B7B, 0xE6E6E6, 0xFF0000, 0xFFFFFF, 0xFFFFFF, 0x505050,
    0xFFFFFF, 0x505050, 0xFFFFFF, 0x787878, 0xFF0000, 0x7B7B7B, 0x7B7B7B, 0xF0F0F0, 0xF0F0F0, 0x2979FF,
    0xFFFFFF, 0x057AFB, 0x141414, 0xFFFFFF, 0x797979, 0xFAFAFA, 0xC8C8C8, 0x008002,
};

// Font ids 68 to 74 and their sizes.
constexpr int kFontSizes[] = {14, 12, 11, 10, 18, 20, 22};

// Sizes 75 to 115 in 96-DPI units.
constexpr ThemeSize kSizes[] = {
    {1440, 900}, {0, 32},  {20, 20},  {10, 10},  {0, 56},   {48, 48},  {24, 24},   {200, 48}, {32, 32},
    {152, 32},   {16, 16}, {120, 0},  {120, 136}, {96, 88},  {120, 16}, {290, 0},   {10, 0},   {8, 8},
    {31, 31},    {0, 59},  {240, 40}, {24, 24},  {0, 630},  {40, 40},  {96, 96},   {44, 20},  {24, 24},
    {12, 12},    {8, 8},   {4, 4},    {12, 12},  {180, 112}, {8, 8},   {10, 10},   {90, 0},   {12, 12},
    {200, 32},   {17, 17}, {120, 32}, {0, 80},   {16, 16},
};

// Swaps the red and blue bytes and leaves green in place, since the table is written as RRGGBB and
// GetBrush reads red from the low byte: 0x057AFB becomes 0xFB7A05.
uint32_t ToColorRef(uint32_t rgb) { return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF); }

std::unique_ptr<QImage> LoadImage(const std::string& name) {
    std::error_code error;
    if (std::filesystem::exists(name, error)) {
        auto image = std::make_unique<QImage>(QString::fromStdString(name));  // read whole, file closed
        return image->isNull() ? nullptr : std::move(image);
    }
    const auto bytes = platform::sys::FindResource(MakeScaledResourceName(name.c_str()), "PNG");
    if (bytes.empty()) return nullptr;
    auto image = std::make_unique<QImage>(QImage::fromData(bytes.data(), static_cast<int>(bytes.size()), "PNG"));
    return image->isNull() ? nullptr : std::move(image);
}

}  // namespace

ThemeFont::ThemeFont() = default;
ThemeFont::ThemeFont(std::string faceName, int height) : face(std::move(faceName)), size(height) {}
ThemeFont::~ThemeFont() = default;

const QFont* ThemeFont::Font() const {
    if (size <= 0) return nullptr;
    const int scale = g_dpiScale;
    std::lock_guard<std::mutex> guard(lock_);
    // The map owns the font, so the pointer stays valid after the lock is released, until
    // DeleteFonts or the end of this record.
    auto& font = fonts_[scale];
    if (!font) font = CreateThemeFont(size, face);
    return font.get();
}

void ThemeFont::DeleteFonts() {
    std::lock_guard<std::mutex> guard(lock_);
    fonts_.clear();
}

CTheme::CTheme() {
    g_logfile.PrintA("Initializing default theme");
    for (int id = 0; id < static_cast<int>(std::size(kColors)); ++id) colors_[id] = ToColorRef(kColors[id]);
    // Font heights double as sizes with a zero width, so GetSize(68) gives {0, 14} at 100 percent;
    // the font records below read their height from here.
    for (int i = 0; i < static_cast<int>(std::size(kFontSizes)); ++i) sizes_[kFirstFontId + i] = {0, kFontSizes[i]};
    for (int i = 0; i < static_cast<int>(std::size(kSizes)); ++i) sizes_[75 + i] = kSizes[i];
    // The fonts themselves are made at the scale they are first asked for.
    for (int i = 0; i < static_cast<int>(std::size(kFontSizes)); ++i)
        fonts_.try_emplace(kFirstFontId + i, "Segoe UI", sizes_[kFirstFontId + i].cy);
}

CTheme::~CTheme() = default;

const uint32_t& CTheme::GetColor(int id) const {
    static const uint32_t fallback = kDefaultColor;
    const auto it = colors_.find(id);
    return it == colors_.end() ? fallback : it->second;
}

const ThemeFont& CTheme::GetFont(int id) const {
    static const ThemeFont none;
    const auto it = fonts_.find(id);
    if (it != fonts_.end()) return it->second;
    // The map is ordered by id, so begin() is id 68 after construction; after Clear the empty
    // record is returned, whose Font() is null.
    return fonts_.empty() ? none : fonts_.begin()->second;
}

ThemeSize CTheme::GetSize(int id) const {
    const auto it = sizes_.find(id);
    if (it == sizes_.end()) return {};
    // Scaled from the 96-DPI values on each call: id 113 is {120, 32}, which gives {180, 48} at
    // 150 percent.
    return {platform::ui::MulDiv(it->second.cx, g_dpiScale, 100), platform::ui::MulDiv(it->second.cy, g_dpiScale, 100)};
}

const QBrush* CTheme::GetBrush(int colorId) {
    // Id 0 has a colour in the table, yet here it stands for no brush.
    if (colorId == 0) return nullptr;
    std::lock_guard<std::mutex> guard(brushesLock_);
    if (const auto it = brushes_.find(colorId); it != brushes_.end()) return it->second.get();
    const auto color = colors_.find(colorId);
    if (color == colors_.end()) return nullptr;
    const uint32_t ref = color->second & 0xFFFFFF;
    auto brush = std::make_unique<QBrush>(QColor(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF));
    return (brushes_[colorId] = std::move(brush)).get();
}

const QImage* CTheme::GetImage(const std::string& name) {
    if (name.empty()) return nullptr;
    // Windows laid out at different scales draw the same icon at their own sizes.
    const std::string scaledName = MakeScaledResourceName(name.c_str());
    // Held while loading too, so two threads asking for the same picture do not decode it at the
    // same time.
    std::lock_guard<std::mutex> guard(imagesLock_);
    if (const auto it = images_.find(scaledName); it != images_.end() && it->second) return it->second.get();
    auto& image = images_[scaledName] = LoadImage(name);
    // A family missing at this scale is said once; later requests try again quietly.
    if (!image && loggedMissing_.insert(scaledName).second) g_logfile.PrintW("Image \"%s\" not found", scaledName.c_str());
    return image.get();
}

void CTheme::DeleteFonts() {
    for (auto& [id, font] : fonts_) font.DeleteFonts();
}

void CTheme::Clear() {
    DeleteFonts();
    {
        std::lock_guard<std::mutex> guard(brushesLock_);
        brushes_.clear();
    }
    {
        std::lock_guard<std::mutex> guard(imagesLock_);
        images_.clear();
    }
    // loggedMissing_ is kept, and lookups afterwards give their fallbacks, since nothing fills the
    // tables again.
    colors_.clear();
    fonts_.clear();
    sizes_.clear();
}

std::unique_ptr<QFont> CreateThemeFont(int size, const std::string& face) {
    auto font = std::make_unique<QFont>(QString::fromStdString(face.substr(0, 31)));
    // Size 14 at 150 percent gives 21 pixels; at least 1 because Qt rejects a pixel size of 0.
    font->setPixelSize(std::max(1, platform::ui::MulDiv(size, g_dpiScale, 100)));
    // Tested on the unscaled size, so the weight is the same at each scale; of the theme fonts
    // this takes in ids 70 and 71.
    if (size < 12) font->setWeight(QFont::DemiBold);  // weight 600
    font->setStyleStrategy(QFont::PreferAntialias);
    return font;
}

std::string MakeScaledResourceName(const char* name) {
    if (!name) return {};
    const int scale = g_dpiScale;
    int step = 100;
    // The steps run from largest to smallest, so the first one not above the scale wins: 175 gives
    // 150 and 500 gives 400. Below 100 nothing matches and step stays 100.
    for (const int candidate : kDpiScaleSteps) {
        if (scale >= candidate) {
            step = candidate;
            break;
        }
    }
    return std::string(name) + "_" + std::to_string(step);
}

void CollectTrueTypeFonts(std::vector<std::string>* list) {
    if (!list) return;
    for (const QString& family : QFontDatabase::families()) {
        if (!QFontDatabase::isScalable(family)) continue;
        std::string name = family.toStdString();
        // Entries already in the list are kept, and new families are appended in the order Qt
        // reports them; the comparison is case-sensitive.
        if (std::find(list->begin(), list->end(), name) == list->end()) list->push_back(std::move(name));
    }
}

}  // namespace ui
