#pragma once
// Colours, fonts and sizes of the user interface by small integer id, scaled to the screen's
// DPI percentage, with the brushes and icon images made from them cached for the program's life.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class QBrush;
class QFont;
class QImage;

namespace ui {

// The DPI percentage every size, font and icon of the user interface is scaled with: the
// screen's DPI as a percentage of 96, and while a window handles a message the scale that window
// was laid out at (see ScopedDpiScale).
extern int g_dpiScale;
// Computes g_dpiScale from the screen (starts the GUI thread when needed).
void UpdateDpiScale();

// The scale steps icons are drawn at, largest first; a dialog too large for the screen at the
// program's scale is laid out at the largest of them that fits.
inline constexpr int kDpiScaleSteps[] = {400, 300, 250, 200, 150, 100};

// Sets g_dpiScale for its own life, restoring the value before it at the end. The GUI thread uses
// it to run a window's handlers at that window's scale.
class ScopedDpiScale {
public:
    explicit ScopedDpiScale(int scale) : saved_(g_dpiScale) { g_dpiScale = scale; }
    ~ScopedDpiScale() { g_dpiScale = saved_; }
    ScopedDpiScale(const ScopedDpiScale&) = delete;
    ScopedDpiScale& operator=(const ScopedDpiScale&) = delete;

private:
    int saved_;
};

struct ThemeSize {
    int cx = 0;
    int cy = 0;
    bool operator==(const ThemeSize&) const = default;
};

// A theme font: face and size at 96 DPI, and the font made from them at each scale asked for.
struct ThemeFont {
    ThemeFont();
    ThemeFont(std::string faceName, int height);
    ~ThemeFont();
    ThemeFont(const ThemeFont&) = delete;
    ThemeFont& operator=(const ThemeFont&) = delete;

    // The font at the current g_dpiScale (CreateThemeFont), made on first use at that scale and
    // kept until DeleteFonts; null for the empty record. Any thread.
    const QFont* Font() const;
    void DeleteFonts();

    std::string face;
    int size = 0;  // character height in pixels at 96 DPI

private:
    mutable std::mutex lock_;  // guards fonts_
    mutable std::map<int, std::unique_ptr<QFont>> fonts_;  // by scale
};

class CTheme {
public:
    CTheme();
    ~CTheme();
    CTheme(const CTheme&) = delete;
    CTheme& operator=(const CTheme&) = delete;

    // 0x00BBGGRR; an unknown id gives the shared default #808080.
    const uint32_t& GetColor(int id) const;
    // An unknown id gives the record of the lowest font id.
    const ThemeFont& GetFont(int id) const;
    // Scaled by g_dpiScale; an unknown id gives {0, 0}.
    ThemeSize GetSize(int id) const;
    // Solid brush of a colour id, made on first use; null for id 0 and for ids without a colour.
    const QBrush* GetBrush(int colorId);
    // The image of a file path, else of the PNG resource of the icon name at the current scale
    // (kept per scale); null when neither gives a picture (tried again on the next call).
    const QImage* GetImage(const std::string& name);

    void DeleteFonts();
    void Clear();

private:
    std::map<int, uint32_t> colors_;
    std::map<int, ThemeFont> fonts_;
    std::map<int, ThemeSize> sizes_;
    std::map<int, std::unique_ptr<QBrush>> brushes_;
    std::map<std::string, std::unique_ptr<QImage>> images_;  // by scaled name
    std::set<std::string> loggedMissing_;  // names whose missing image was logged; imagesLock_
    std::mutex brushesLock_;
    std::mutex imagesLock_;
};

// The font of a theme font record: pixel height MulDiv(size, g_dpiScale, 100), semi-bold below
// 12, anti-aliased, face cut to 31 characters.
std::unique_ptr<QFont> CreateThemeFont(int size, const std::string& face);
// name + "_" + the scale step of g_dpiScale (100, 150, 200, 250, 300 or 400); empty for null.
std::string MakeScaledResourceName(const char* name);
// Adds the scalable font families not yet in the list (the text layer's font choice). GUI thread.
void CollectTrueTypeFonts(std::vector<std::string>* list);

}  // namespace ui
