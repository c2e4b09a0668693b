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

// The screen's DPI as a percentage of 96; every size of the user interface is scaled with it.
extern int g_dpiScale;
// Computes g_dpiScale from the screen (starts the GUI thread when needed).
void UpdateDpiScale();

struct ThemeSize {
    int cx = 0;
    int cy = 0;
    bool operator==(const ThemeSize&) const = default;
};

struct ThemeFont {
    ThemeFont();
    ThemeFont(std::string faceName, int height);
    ThemeFont(ThemeFont&&) noexcept;
    ThemeFont& operator=(ThemeFont&&) noexcept;
    ~ThemeFont();

    std::string face;
    int size = 0;                 // character height in pixels at 96 DPI
    std::unique_ptr<QFont> font;  // null until created, and after CTheme::DeleteFonts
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
    // The image of a file path, else of the PNG resource of the icon name at the current scale;
    // null when neither gives a picture (tried again on the next call).
    const QImage* GetImage(const std::string& name);

    void DeleteFonts();
    void Clear();

private:
    std::map<int, uint32_t> colors_;
    std::map<int, ThemeFont> fonts_;
    std::map<int, ThemeSize> sizes_;
    std::map<int, std::unique_ptr<QBrush>> brushes_;
    std::map<std::string, std::unique_ptr<QImage>> images_;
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
