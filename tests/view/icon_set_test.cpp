// The icon set as the windows find it: every family of the manifest resolves through the theme
// at every scale with its manifest size, whatever the case of its name. Also keeps a contact
// sheet of the whole set for review.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <fstream>
#include <set>
#include <sstream>

#include "base/logfile.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/tools/dpi_override.h"
#include "tests/tools/screenshot.h"
#include "view/theme.h"

namespace {

// Reads the icon manifest into a list of families and holds the theme against it. ReadManifest
// turns each line into a Family; the tests then ask a CTheme for the image of that name and
// compare its size with the scaled manifest size. The scale comes from a DpiOverride that is set
// before the theme is created and lives as long as it. Another test draws the families into one
// picture and keeps it as a PNG.
struct Family {
    std::string name;
    int width = 0;
    int height = 0;
};

// Only the end is stripped of "\r", which a file with Windows line ends leaves there. "  ab\t"
// gives first 2 and last 3, so 2 characters are kept. For a lone "\r" last is npos, the length
// wraps round to 0 and the result is empty too.
std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    const auto last = text.find_last_not_of(" \t\r");
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

// NAME | WIDTHxHEIGHT | SVG [| ...] lines of res/icons/icons.txt.
std::vector<Family> ReadManifest() {
    // A manifest that cannot be opened gives an empty list and no error here; the check on the
    // number of families catches it.
    std::ifstream in(KV_ICON_MANIFEST);
    std::vector<Family> families;
    for (std::string line; std::getline(in, line);) {
        line = Trim(line);
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name, size;
        std::getline(fields, name, '|');
        std::getline(fields, size, '|');
        Family family{Trim(name)};
        // A line with a bad size is reported but reading goes on, and the family stays in the list
        // with 0 for each number that was not read.
        if (std::sscanf(Trim(size).c_str(), "%dx%d", &family.width, &family.height) != 2) ADD_FAILURE() << line;
        families.push_back(family);
    }
    return families;
}

std::string Lower(std::string text) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Adding 50 rounds halves up: 25 at 150 % is (3750 + 50) / 100 = 38, where plain division would
// give 37.
int Scaled(int size, int scale) { return (size * scale + 50) / 100; }

TEST(IconSet, EveryFamilyResolvesAtEveryScaleWithItsSize) {
    const auto families = ReadManifest();
    // Without this an empty list would let the loops below pass with nothing checked.
    ASSERT_GE(families.size(), 130u);
    for (const int scale : {100, 150, 200, 250, 300, 400}) {
        kvtest::DpiOverride dpi(scale);
        ui::CTheme theme;  // its image cache is per name, so one theme per scale
        for (const Family& family : families) {
            for (const std::string& name : {family.name, Lower(family.name)}) {
                const QImage* image = theme.GetImage(name);
                // The pointer is used next, so a missing image ends the test, while wrong sizes
                // are all collected.
                ASSERT_NE(image, nullptr) << name << " at " << scale;
                EXPECT_EQ(image->width(), Scaled(family.width, scale)) << name << " at " << scale;
                EXPECT_EQ(image->height(), Scaled(family.height, scale)) << name << " at " << scale;
            }
        }
    }
}

TEST(IconSet, ServiceTilesAndStatesComeInFullFamilies) {
    std::set<std::string> names;
    for (const Family& family : ReadManifest()) names.insert(family.name);
    for (const char* word : {"MFC", "SODA", "CHATUR", "FB", "BONGA", "MIXER", "TWITCH", "YOUTUBE", "CUSTOM", "CAM4",
                             "CAMPLACE", "STREAMATE", "STRIPCHAT", "ONLYFANS"}) {
        EXPECT_EQ(names.count(std::string("IDI_STREAM_") + word), 1u) << word;
        EXPECT_EQ(names.count(std::string("IDI_STREAM_SELECT_") + word), 1u) << word;
    }
    for (int n = 1; n <= 7; ++n) EXPECT_EQ(names.count("IDI_NOTI_0" + std::to_string(n)), 1u) << n;
    for (const char* state : {"ON", "OFF", "YL", "GR", "GS", "OR", "RD"})
        EXPECT_EQ(names.count(std::string("IDI_SLIDER_") + state), 1u) << state;
}

TEST(IconSet, MissingFamilyGivesNoImageAndOneLogLine) {
    kvtest::DpiOverride dpi(150);
    ui::CTheme theme;
    EXPECT_EQ(theme.GetImage("IDI_NO_SUCH_FAMILY"), nullptr);
    EXPECT_EQ(theme.GetImage("IDI_NO_SUCH_FAMILY"), nullptr);  // tried again, said once
    // Searches the whole log file, so another test in the same program that asks for this name at
    // 150 % would break the count.
    std::stringstream log;
    log << std::ifstream(g_logfile.Path(), std::ios::binary).rdbuf();
    const std::string text = log.str();
    // The log names the family with the scale appended, here 150 from the override above.
    const std::string line = "Image \"IDI_NO_SUCH_FAMILY_150\" not found";
    const auto first = text.find(line);
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find(line, first + 1), std::string::npos);
}

// Every family at 100 % and 150 %, on a dark and on a white background, with its name. GUI
// thread (text needs the application's fonts).
QImage DrawContactSheet(const std::vector<Family>& families) {
    constexpr int kColumns = 6;
    constexpr int kCellWidth = 330;
    constexpr int kCellHeight = 170;
    // Rounds up so that a last, partly filled row gets its space: 130 families in 6 columns need
    // 135 / 6 = 22 rows.
    const int rows = (static_cast<int>(families.size()) + kColumns - 1) / kColumns;
    QImage sheet(kColumns * kCellWidth, rows * kCellHeight, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(0x80, 0x80, 0x80));
    QPainter painter(&sheet);
    for (const int scale : {100, 150}) {
        kvtest::DpiOverride dpi(scale);
        ui::CTheme theme;
        // The two scales share a cell side by side: 105 pixels for 100 % and 225 for 150 % make up
        // the 330 of its width.
        const int left = scale == 100 ? 0 : 105;
        const int width = scale == 100 ? 105 : 225;
        for (size_t i = 0; i < families.size(); ++i) {
            const int x = static_cast<int>(i % kColumns) * kCellWidth + left;
            const int y = static_cast<int>(i / kColumns) * kCellHeight;
            painter.fillRect(x, y, width, 75, QColor(0x1E, 0x1E, 0x1E));
            painter.fillRect(x, y + 75, width, 75, Qt::white);
            const QImage* image = theme.GetImage(families[i].name);
            // A missing image leaves its two backgrounds empty, which shows the gap on the sheet.
            if (!image) continue;
            // Images are only ever shrunk. With at most 72 pixels of height from an offset of 2,
            // they end at 74 and stay inside their band of 75.
            const QImage fitted = image->width() > width - 4 || image->height() > 72
                                      ? image->scaled(width - 4, 72, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                      : *image;
            painter.drawImage(x + 2, y + 2, fitted);
            painter.drawImage(x + 2, y + 77, fitted);
        }
    }
    QFont font("Open Sans");
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (size_t i = 0; i < families.size(); ++i) {
        const int x = static_cast<int>(i % kColumns) * kCellWidth;
        const int y = static_cast<int>(i / kColumns) * kCellHeight;
        // The baseline lies below the two bands, which end at 150, and inside the cell height of
        // 170.
        painter.drawText(x + 2, y + 164, QString::fromStdString(families[i].name));
    }
    return sheet;
}

TEST(IconSet, ContactSheetForReview) {
    const auto families = ReadManifest();
    // The GUI thread must be running before OnGui can hand it the drawing.
    ASSERT_TRUE(platform::ui::StartGuiThread());
    QImage sheet;
    kvtest::OnGui([&] { sheet = DrawContactSheet(families); });
    EXPECT_TRUE(std::filesystem::exists(kvtest::KeepPng(sheet, "icon_set_contact_sheet")));
}

}  // namespace
