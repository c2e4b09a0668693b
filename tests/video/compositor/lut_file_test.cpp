/*
 * Checks the text parser, the file loader and the conversion to a gfx look-up table. Helpers build
 * small tables as strings, which ParseTextLut() reads from a string stream, and the tests compare
 * the status and the stored floats. The file tests write to a scratch folder and go through
 * LoadLutFile(), which takes both text tables and 512 x 512 pictures, and one of them passes the
 * result on to CreateLookupTable(). In a file red varies fastest, while in the stored table blue
 * does, so index calculations differ between the two.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include <opencv2/imgcodecs.hpp>

#include "platform/gfx/lut3d.h"
#include "tests/tools/wait_for.h"
#include "video/compositor/lut/loaded_image.h"
#include "video/compositor/lut/lut_effect.h"
#include "video/compositor/lut/lut_file.h"

using namespace vcapture;
namespace fs = std::filesystem;

namespace {

// An identity table of n points, one row per line, red fastest.
std::string IdentityRows(int n, const std::string& eol = "\n") {
    std::string rows;
    char line[96];
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r) {
                std::snprintf(line, sizeof line, "%.6f %.6f %.6f", r / double(n - 1), g / double(n - 1), b / double(n - 1));
                rows += line + eol;
            }
    return rows;
}

// The rows with row k replaced.
std::string WithRow(const std::string& rows, int k, const std::string& row) {
    // Steps over k line breaks to find where the row starts. With 27 characters per row, k = 1
    // replaces positions 27 to 52 and keeps the break at 53. The row must exist and end in '\n',
    // so tables with bare '\r' endings cannot be edited this way.
    size_t begin = 0;
    for (int i = 0; i < k; ++i) begin = rows.find('\n', begin) + 1;
    return rows.substr(0, begin) + row + rows.substr(rows.find('\n', begin));
}

// The status goes out separately as the parser's return value, so a caller can check it alongside
// the table.
LutFile Parse(const std::string& text, int32_t* status = nullptr) {
    LutFile lut;
    std::istringstream in(text);
    const int32_t s = ParseTextLut(lut, in);
    if (status) *status = s;
    return lut;
}

int32_t StatusOf(const std::string& text) {
    int32_t status = -1;
    Parse(text, &status);
    return status;
}

fs::path Scratch(const std::string& name) {
    // The process id keeps parallel runs apart. Tests in one process share the folder, so a file
    // name used by two of them would refer to the same file.
    const fs::path dir = fs::temp_directory_path() / ("kv_lut_file_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir / name;
}

}  // namespace

TEST(LutParser, StatusTable) {
    // Eight rows of 27 characters each. A cut at 27 therefore falls exactly between the first and
    // second row, and the last "0.0" is at 6 * 27 = 162, so the short table keeps six whole rows.
    const std::string two = IdentityRows(2);
    const std::string longName(245, 'x');
    // The cases come in pairs around the limits. Size 256 gets past the size check and fails only
    // for lack of rows, while 257 is a bad size; a first line of 251 characters loads, 252 does
    // not. A value that is not finite gives kLutBadRow in a row but kLutReadError in a domain
    // line, and 1e38 is still finite as a float.
    struct Case {
        const char* what;
        std::string text;
        int32_t status;
    } cases[] = {
        {"size 2", "LUT_3D_SIZE 2\n" + two, kLutLoaded},
        {"size 1", "LUT_3D_SIZE 1\n0 0 0\n", kLutBadSize},
        {"size 257", "LUT_3D_SIZE 257\n0 0 0\n", kLutBadSize},
        {"size 256, no room for the rows", "LUT_3D_SIZE 256\n0 0 0\n1 1 1\n", kLutUnexpectedEnd},
        {"no size keyword", "TITLE \"t\"\n0 0 0\n", kLutBadSize},
        {"size not a number", "LUT_3D_SIZE many\n" + two, kLutReadError},
        {"lower-case keyword", "lut_3d_size 2\n" + two, kLutBadKeyword},
        {"unknown keyword", "LUT_SIZE 2\n" + two, kLutBadKeyword},
        {"3D size twice", "LUT_3D_SIZE 2\nLUT_3D_SIZE 2\n" + two, kLutBadKeyword},
        {"1D after 3D", "LUT_3D_SIZE 2\nLUT_1D_SIZE 2\n" + two, kLutBadKeyword},
        {"title twice", "TITLE \"a\"\nTITLE \"b\"\nLUT_3D_SIZE 2\n" + two, kLutBadKeyword},
        {"title without quote", "TITLE plain\nLUT_3D_SIZE 2\n" + two, kLutBadTitle},
        {"domain min not below max", "DOMAIN_MIN 0 0 1\nLUT_3D_SIZE 2\n" + two, kLutBadDomain},
        {"domain max below min", "DOMAIN_MAX 1 -1 1\nLUT_3D_SIZE 2\n" + two, kLutBadDomain},
        {"domain values unreadable", "DOMAIN_MIN 0 x 0\nLUT_3D_SIZE 2\n" + two, kLutReadError},
        {"domain lines accepted", "DOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 1 1\nLUT_3D_SIZE 2\n" + two, kLutLoaded},
        {"short table", "LUT_3D_SIZE 2\n" + two.substr(0, two.rfind("0.0")), kLutUnexpectedEnd},
        {"bad row", "LUT_3D_SIZE 2\n" + WithRow(two, 1, "1 0 x"), kLutBadRow},
        {"nan in a row", "LUT_3D_SIZE 2\n" + WithRow(two, 1, "1 0 nan"), kLutBadRow},
        {"NaN in a row", "LUT_3D_SIZE 2\n" + WithRow(two, 2, "0 NaN 0"), kLutBadRow},
        {"inf in a row", "LUT_3D_SIZE 2\n" + WithRow(two, 7, "inf 1 1"), kLutBadRow},
        {"-inf in a row", "LUT_3D_SIZE 2\n" + WithRow(two, 3, "1 1 -inf"), kLutBadRow},
        {"infinity in a row", "LUT_3D_SIZE 2\n" + WithRow(two, 4, "0 +infinity 1"), kLutBadRow},
        {"-nan in the first row", "LUT_3D_SIZE 2\n" + WithRow(two, 0, "-nan 0 0"), kLutBadRow},
        {"number out of range in a row", "LUT_3D_SIZE 2\n" + WithRow(two, 5, "1 0 1e999"), kLutBadRow},
        {"finite rows in the same places", "LUT_3D_SIZE 2\n" + WithRow(WithRow(two, 0, "-0 0 0"), 7, "1 1 1e38"), kLutLoaded},
        {"inf in a domain", "DOMAIN_MAX 1 inf 1\nLUT_3D_SIZE 2\n" + two, kLutReadError},
        {"only keywords", "LUT_3D_SIZE 2\n", kLutUnexpectedEnd},
        {"1D table loads without a grid", "LUT_1D_SIZE 3\n0 0 0\n0.5 0.5 0.5\n1 1 1\n", kLutLoaded},
        {"comments and blank lines", "# made by hand\n\nLUT_3D_SIZE 2\n\n# rows\n" + two.substr(0, 27) + "\n#x\n" + two.substr(27), kLutLoaded},
        {"first line of 251 characters", "# " + std::string(249, 'c') + "\nLUT_3D_SIZE 2\n" + two, kLutLoaded},
        {"first line of 252 characters", "# " + std::string(250, 'c') + "\nLUT_3D_SIZE 2\n" + two, kLutNoLineBreak},
        {"no line break", "LUT_3D_SIZE 2", kLutNoLineBreak},
        {"empty file", "", kLutNoLineBreak},
        {"line too long", "LUT_3D_SIZE 2\n# " + std::string(5000, 'c') + "\n" + two, kLutReadError},
        {"CR LF lines", "TITLE \"crlf\"\r\nLUT_3D_SIZE 2\r\n" + IdentityRows(2, "\r\n"), kLutLoaded},
    };
    // EXPECT instead of ASSERT, so one wrong status does not hide the cases after it; the label
    // tells which one failed.
    for (const Case& c : cases) EXPECT_EQ(StatusOf(c.text), c.status) << c.what;
}

// The table is refused before it is allocated whenever the file cannot hold it, also when the
// first row is the file's last line and has no line break (the stream is then at its end).
TEST(LutParser, ATableTheFileCannotHoldIsNeverAllocated) {
    // Size 256 would need 256^3 * 4 floats, which is 256 MiB, from a file of a few bytes. The
    // texts vary the line break and whether one ends the last row.
    const char* texts[] = {
        "LUT_3D_SIZE 256\n0 0 0",
        "LUT_3D_SIZE 256\n0 0 0\n",
        "LUT_3D_SIZE 256\n0 0 0\n1 1 1\n",
        "LUT_3D_SIZE 2\n0 0 0",
        "LUT_3D_SIZE 256\r0 0 0",
    };
    for (const char* text : texts) {
        int32_t status = -1;
        const LutFile lut = Parse(text, &status);
        EXPECT_EQ(status, kLutUnexpectedEnd) << text;
        // Capacity and not size, since a table that was allocated and then cleared would still
        // have size 0.
        EXPECT_EQ(lut.table.capacity(), 0u) << text;
    }
}

TEST(LutParser, TitleDomainTableOrderAndValues) {
    std::string rows = IdentityRows(3);
    // Line k holds r = k % 3, g = k / 3 % 3, b = k / 9: line 5 is (2, 1, 0).
    std::istringstream lines(rows);
    std::string line, out;
    // Only row 5 is replaced, with three different values, two of them outside 0 to 1. A mix-up of
    // channels, a wrong index or clamping would each show.
    for (int k = 0; std::getline(lines, line); ++k) out += (k == 5 ? "-0.25 1.5 0.125" : line) + "\n";
    // The blanks inside the quotes belong to the title, and words after the third domain number
    // are ignored.
    const LutFile lut = Parse("TITLE \"  My look \"\nDOMAIN_MAX 1 1 2 extra words\nLUT_3D_SIZE 3\n" + out);
    ASSERT_EQ(lut.status, kLutLoaded);
    EXPECT_EQ(lut.title, "  My look ");
    EXPECT_FLOAT_EQ(lut.domainMax[2], 2.0f);
    ASSERT_EQ(lut.gridSize, 3);
    // Four floats per entry: red, green, blue and a fourth that is 1.
    ASSERT_EQ(lut.table.size(), 27u * 4);
    // The stored index is b + 3 * g + 9 * r = 0 + 3 + 18 = 21, so the entry starts at float 84,
    // although it came from row 5 of the file.
    const float* e = &lut.table[(0 + 3 * 1 + 9 * 2) * 4];  // entry (r 2, g 1, b 0)
    EXPECT_FLOAT_EQ(e[0], -0.25f);                         // stored as read, no clamping
    EXPECT_FLOAT_EQ(e[1], 1.5f);
    EXPECT_FLOAT_EQ(e[2], 0.125f);
    EXPECT_FLOAT_EQ(e[3], 1.0f);
    const float* last = &lut.table[26 * 4];
    EXPECT_FLOAT_EQ(last[0], 1.0f);
}

TEST(LutParser, CarriageReturnOnlyFilesSayWhatTheyUse) {
    // The message goes to stderr, so the capture has to start before parsing and be collected
    // right after it.
    testing::internal::CaptureStderr();
    const LutFile cr = Parse("TITLE \"cr\"\rLUT_3D_SIZE 2\r" + IdentityRows(2, "\r"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "INFO: This file uses non-compliant line separator \\r (0x0D)\n");
    EXPECT_EQ(cr.status, kLutLoaded);
    EXPECT_EQ(cr.gridSize, 2);
    // A second capture, because the CR LF file must load without any message.
    testing::internal::CaptureStderr();
    Parse("LUT_3D_SIZE 2\r\n" + IdentityRows(2, "\r\n"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(LutFiles, IdentityCube33LeavesPicturesWithinOneLevel) {
    const fs::path path = Scratch("identity.cube");
    // The temporary stream is closed at the end of this statement, so the loader finds the
    // complete file.
    std::ofstream(path) << "TITLE \"identity\"\nLUT_3D_SIZE 33\n" << IdentityRows(33);
    LutFile lut;
    ASSERT_TRUE(LoadLutFile(lut, path.string(), "identity"));
    EXPECT_EQ(lut.name, "identity");
    EXPECT_EQ(lut.gridSize, 33);
    std::shared_ptr<const platform::gfx::Lut3D> table;
    ASSERT_EQ(CreateLookupTable(lut, table), 0u);
    ASSERT_NE(table, nullptr);
    platform::gfx::Surface picture(256, 64), out(256, 64);
    // A fixed seed gives the same picture on every run, so a failure can be repeated.
    std::mt19937 rng(3);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 256 * 4; ++x) picture.Row(y)[x] = (x % 4 == 3) ? 255 : uint8_t(rng());
    table->Apply(picture.View(), out.View());
    int worst = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 256 * 4; ++x) worst = std::max(worst, std::abs(out.Row(y)[x] - picture.Row(y)[x]));
    EXPECT_LE(worst, 1);

    // Too few rows for the declared size.
    std::ofstream(path) << "LUT_3D_SIZE 33\n" << IdentityRows(33).substr(0, 1000);
    // The 1000 characters hold 37 whole rows of the 35937 declared. The same LutFile is used
    // again, so the empty name shows that a failed load clears what the earlier success had left.
    EXPECT_FALSE(LoadLutFile(lut, path.string(), "identity"));
    EXPECT_EQ(lut.status, kLutUnexpectedEnd);
    EXPECT_EQ(lut.name, "");
}

TEST(LutFiles, PngImagesAndBadFiles) {
    // Tile t = blue, row = green, column = red; bytes / 255.
    cv::Mat image(512, 512, CV_8UC3);
    // The levels are written as they are, 0 to 63, not spread over 0 to 255, so the expected
    // floats are simply level / 255.
    for (int row = 0; row < 512; ++row)
        for (int column = 0; column < 512; ++column)
            image.at<cv::Vec3b>(row, column) = {uint8_t(8 * (row / 64) + column / 64), uint8_t(row % 64), uint8_t(column % 64)};
    const fs::path png = Scratch("levels.png");
    ASSERT_TRUE(cv::imwrite(png.string(), image));
    LutFile lut;
    ASSERT_TRUE(LoadLutFile(lut, png.string(), "levels"));
    ASSERT_EQ(lut.gridSize, 64);
    ASSERT_EQ(lut.table.size(), size_t(64 * 64 * 64 * 4));
    // Index 37 + 320 + 81920 = 82277. In the picture, blue 37 is tile row 4 and tile column 5, so
    // this entry comes from pixel row 4 * 64 + 5 = 261 and column 5 * 64 + 20 = 340.
    const float* e = &lut.table[(size_t(37) + 64 * 5 + 64 * 64 * 20) * 4];  // r 20, g 5, b 37
    EXPECT_FLOAT_EQ(e[0], 20 / 255.0f);
    EXPECT_FLOAT_EQ(e[1], 5 / 255.0f);
    EXPECT_FLOAT_EQ(e[2], 37 / 255.0f);

    // Another size cannot be a table: refused, and by its header alone (this JPEG of a few hundred
    // bytes claims 7200 x 6000 pixels, which the decoder would fill before failing).
    const fs::path small = Scratch("small.png");
    ASSERT_TRUE(cv::imwrite(small.string(), cv::Mat(64, 64, CV_8UC3, cv::Scalar(1, 2, 3))));
    // A new object, so the empty table shows that the refused pictures left nothing in it.
    LutFile other;
    EXPECT_FALSE(LoadLutFile(other, small.string(), "small"));
    EXPECT_TRUE(other.table.empty());
    EXPECT_EQ(other.name, "");
    // KV_SOURCE_DIR must be set to the root of the source tree, as getenv() returns null otherwise
    // and a path cannot be built from that.
    const fs::path huge = fs::path(std::getenv("KV_SOURCE_DIR")) / "tests/fuzz/corpus/png_lut/huge_header.png";
    ASSERT_TRUE(fs::exists(huge));
    EXPECT_FALSE(LoadLutFile(other, huge.string(), "huge"));
    // The return value alone does not tell why a picture was refused; the log shows that its size
    // was the reason.
    const std::string log = kvtest::LogText();
    EXPECT_NE(log.find("is 64x64; a look-up table picture is 512x512"), std::string::npos) << log;
    EXPECT_NE(log.find("is 7200x6000; a look-up table picture is 512x512"), std::string::npos) << log;

    // Upper-case extension: read as text, which fails.
    const fs::path upper = Scratch("levels.PNG");
    // The bytes are those of the table that loaded above, so only the case of the extension can
    // make the difference.
    fs::copy_file(png, upper, fs::copy_options::overwrite_existing);
    EXPECT_FALSE(LoadLutFile(lut, upper.string(), "upper"));
    EXPECT_EQ(lut.name, "");
    // Missing and damaged pictures are refused.
    EXPECT_FALSE(LoadLutFile(lut, Scratch("missing.png").string(), "missing"));
    const fs::path broken = Scratch("broken.png");
    // The eight-byte PNG signature is genuine, but no valid chunk follows it.
    std::ofstream(broken, std::ios::binary) << "\x89PNG\r\n\x1a\n not really";
    EXPECT_FALSE(LoadLutFile(lut, broken.string(), "broken"));
    LoadedImage loaded;
    // A missing file, an undecodable one and a width of zero each have their own error code, and 0
    // means success.
    EXPECT_EQ(LoadImagePixels(loaded, Scratch("missing.png").string(), false, 0, 0), 0x80070002u);
    EXPECT_EQ(LoadImagePixels(loaded, broken.string(), false, 0, 0), 0x80004005u);
    EXPECT_EQ(LoadImagePixels(loaded, png.string(), true, 0, 10), 0x80070057u);
    EXPECT_EQ(LoadImagePixels(loaded, png.string(), true, 32, 16), 0u);
    // The 512 x 512 picture comes out at the requested 32 x 16 with four bytes per pixel, 2048
    // bytes in all.
    EXPECT_EQ(loaded.CopyPixels().size(), size_t(32 * 16 * 4));
}

TEST(LutFiles, GridsTooLargeForTheirStridesOverflow) {
    LutFile lut;
    // An entry takes 16 bytes, so one line of 0x10000000 entries is 2^32 bytes, one more than 32
    // bits can express. The table is left empty: the sizes alone decide.
    lut.gridSize = 0x10000000;
    std::shared_ptr<const platform::gfx::Lut3D> table;
    EXPECT_EQ(CreateLookupTable(lut, table), 0x80070216u);
    // Here a line is only 262144 bytes and fits, but a plane of N lines is again 2^32 bytes.
    lut.gridSize = 0x4000;  // 16 * N^2 exceeds 32 bits
    EXPECT_EQ(CreateLookupTable(lut, table), 0x80070216u);
    EXPECT_EQ(table, nullptr);
}
