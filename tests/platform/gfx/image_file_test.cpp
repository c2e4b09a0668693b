/*
 * Tests how GIF, WebP and still pictures are read from files and from memory. Most inputs are made
 * on the spot, with giflib through WriteGif or with OpenCV's encoders, and go to the decoders
 * through a scratch folder or as bytes; the rest are fixed byte arrays. Good input is checked down
 * to single pixels, which are expected as premultiplied BGRA. Bad input has to be refused, and a
 * Surface passed to a refused call has to keep its size. Several refusals are paired with a
 * similar input that must decode, so that a decoder refusing everything would fail as well.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <gif_lib.h>
#include <opencv2/imgcodecs.hpp>

#include "platform/gfx/gif_decoder.h"
#include "platform/gfx/image_file.h"
#include "platform/gfx/webp_decoder.h"

namespace gfx = platform::gfx;
namespace fs = std::filesystem;

namespace {

// Scratch folder of this test program, removed when it ends.
struct ScratchDir {
    // The process id keeps test programs running at the same time out of each other's folder.
    fs::path path = fs::temp_directory_path() / ("kv_gfx_" + std::to_string(::getpid()));
    ScratchDir() { fs::create_directories(path); }
    ~ScratchDir() {
        // With an error code the removal cannot throw out of the destructor; a folder that cannot
        // be deleted is simply left.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

fs::path TempPath(const std::string& name) {
    // Made at the first call and destroyed at program exit. All tests share the one folder, so
    // each needs its own file names.
    static ScratchDir dir;
    return dir.path / name;
}

struct GifFrameSpec {
    int left, top, width, height;
    // Hundredths of a second, the unit GIF uses; the decoder reports milliseconds, so 5 is read
    // back as 50.
    int delayCs;
    // The number as stored in the file: 1 keeps the frame, 2 restores the background, 3 restores
    // the previous picture.
    int disposal;
    int transparent;  // colour index or NO_TRANSPARENT_COLOR
    int fill;         // colour index of every pixel, except pixel (0, 0) which takes index 3
};

// A 4x3 GIF: palette black, red, green, blue.
void WriteGif(const fs::path& path, const std::vector<GifFrameSpec>& frames) {
    // The ASSERT macros below return from this function only, so a failed write is recorded but
    // the calling test goes on.
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    ASSERT_NE(gif, nullptr);
    const GifColorType colors[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    ColorMapObject* map = GifMakeMapObject(4, colors);
    // Selects GIF89a, the version that has graphics control extensions. It has to be set before
    // the screen descriptor, because the header is written with that.
    EGifSetGifVersion(gif, true);
    ASSERT_EQ(EGifPutScreenDesc(gif, 4, 3, 2, 0, map), GIF_OK);
    for (const GifFrameSpec& f : frames) {
        GraphicsControlBlock gcb{f.disposal, false, f.delayCs, f.transparent};
        GifByteType ext[4];
        EGifGCBToExtension(&gcb, ext);
        // The extension applies to the image that follows it, so it has to be written before the
        // image descriptor.
        ASSERT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext), GIF_OK);
        ASSERT_EQ(EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, false, nullptr), GIF_OK);
        for (int y = 0; y < f.height; ++y) {
            std::vector<GifPixelType> row(size_t(f.width), GifPixelType(f.fill));
            // One odd pixel in the corner shows a picture that is flipped or shifted, which a
            // plain fill would hide.
            if (y == 0) row[0] = 3;
            ASSERT_EQ(EGifPutLine(gif, row.data(), f.width), GIF_OK);
        }
    }
    // giflib made its own copy of the colour map for the screen, so this one is still ours to
    // free.
    GifFreeMapObject(map);
    ASSERT_EQ(EGifCloseFile(gif, &error), GIF_OK);
}

// Gives 0xAARRGGBB on a little-endian machine: opaque blue is 0xFF0000FF and opaque red
// 0xFFFF0000.
uint32_t Px(const gfx::Surface& s, int x, int y) {
    uint32_t v;
    std::memcpy(&v, s.Row(y) + 4 * x, 4);
    return v;
}

}  // namespace

TEST(GfxImageFile, GifFramesDelaysDisposalAndTransparency) {
    const fs::path path = TempPath("three.gif");
    // Together the three frames use disposals 1, 2 and 3, delays of 0, 5 and 10, a patch smaller
    // than the screen, and a fill with the transparent index.
    WriteGif(path, {{0, 0, 4, 3, 0, 1, NO_TRANSPARENT_COLOR, 1},
                    {1, 1, 2, 2, 5, 2, NO_TRANSPARENT_COLOR, 2},
                    {0, 0, 4, 3, 10, 3, 0, 0}});
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

    // Both ways of opening have to give the same frames. The byte vector is declared outside the
    // loop and so outlives the decoder that reads it.
    for (bool fromMemory : {false, true}) {
        gfx::GifDecoder gif;
        ASSERT_TRUE(fromMemory ? gif.OpenMemory(bytes) : gif.Open(path.string()));
        EXPECT_EQ(gif.CanvasSize(), (gfx::SizeI{4, 3}));
        ASSERT_EQ(gif.FrameCount(), 3);
        gfx::AnimationFrame f;
        ASSERT_TRUE(gif.DecodeFrame(0, f));
        EXPECT_EQ(f.delayMs, 0);
        EXPECT_EQ(f.disposal, gfx::Disposal::Keep);
        // The marker pixel, palette index 3; the far corner below it shows the fill.
        EXPECT_EQ(Px(f.pixels, 0, 0), 0xFF0000FFu);
        EXPECT_EQ(Px(f.pixels, 3, 2), 0xFFFF0000u);

        ASSERT_TRUE(gif.DecodeFrame(1, f));
        EXPECT_EQ(f.delayMs, 50);
        EXPECT_EQ(f.disposal, gfx::Disposal::RestoreBackground);
        EXPECT_EQ(f.left, 1);
        EXPECT_EQ(f.top, 1);
        EXPECT_EQ(f.pixels.Size(), (gfx::SizeI{2, 2}));
        // Coordinates count from the patch's own corner: (1, 1) here is (2, 2) on the canvas. The
        // decoder returns the patch as stored and does not compose it over earlier frames.
        EXPECT_EQ(Px(f.pixels, 1, 1), 0xFF00FF00u);

        ASSERT_TRUE(gif.DecodeFrame(2, f));
        EXPECT_EQ(f.delayMs, 100);
        EXPECT_EQ(f.disposal, gfx::Disposal::RestorePrevious);
        EXPECT_EQ(Px(f.pixels, 2, 1), 0u);           // transparent index
        EXPECT_EQ(Px(f.pixels, 0, 0), 0xFF0000FFu);  // opaque blue stays

        // Valid indices are 0 to 2; one past the end is refused.
        EXPECT_FALSE(gif.DecodeFrame(3, f));
    }
}

TEST(GfxImageFile, GarbageIsRefused) {
    const fs::path path = TempPath("garbage.gif");
    std::ofstream(path, std::ios::binary) << "GIF89a\x04\x00garbage";
    gfx::GifDecoder gif;
    EXPECT_FALSE(gif.Open(path.string()));
    EXPECT_FALSE(gif.Open(TempPath("missing.gif").string()));
    // Too short, and without the signature of any picture format.
    const uint8_t junk[] = {1, 2, 3, 4, 5};
    EXPECT_FALSE(gif.OpenMemory(junk));
    EXPECT_FALSE(gif.OpenMemory({}));  // an empty file: nothing to read from
    gfx::Surface s(1, 1);
    EXPECT_FALSE(gfx::LoadImageFile(path.string(), s));
    EXPECT_FALSE(gfx::DecodeImage(junk, s));
    // Neither refused load may have replaced the surface.
    EXPECT_EQ(s.Size(), (gfx::SizeI{1, 1}));
    gfx::WebpDecoder webp;
    // A GIF signature is not accepted by the WebP decoder either.
    EXPECT_FALSE(webp.Open(path.string()));
}

TEST(GfxImageFile, StillPicturesArePremultiplied) {
    // PNG stores colours that are not multiplied by alpha, so these are the values before the
    // loader's work. The first pixel is opaque and must come through unchanged.
    cv::Mat straight(2, 2, CV_8UC4, cv::Scalar(200, 100, 50, 128));
    straight.at<cv::Vec4b>(0, 0) = cv::Vec4b(10, 20, 30, 255);
    const fs::path png = TempPath("alpha.png");
    ASSERT_TRUE(cv::imwrite(png.string(), straight));
    gfx::Surface s;
    ASSERT_TRUE(gfx::LoadImageFile(png.string(), s));
    ASSERT_EQ(s.Size(), (gfx::SizeI{2, 2}));
    // Blue 10, green 20 and red 30 are 0x0A, 0x14 and 0x1E, with alpha on top.
    EXPECT_EQ(Px(s, 0, 0), 0xFF1E140Au);
    // Byte 4 of row 1 is the blue of the second pixel. The tolerance leaves the rounding of the
    // multiplication open.
    EXPECT_NEAR(s.Row(1)[4], 100, 1);  // 200 * 128 / 255
    EXPECT_NEAR(s.Row(1)[5], 50, 1);
    EXPECT_EQ(s.Row(1)[7], 128);

    // A still WebP is a one-frame animation.
    const fs::path webpPath = TempPath("still.webp");
    // OpenCV takes rows before columns, so this picture is 5 wide and 3 high.
    cv::Mat bgr(3, 5, CV_8UC3, cv::Scalar(0, 0, 255));
    // A quality above 100 makes OpenCV write lossless WebP, which allows the exact colour
    // comparison below.
    ASSERT_TRUE(cv::imwrite(webpPath.string(), bgr, {cv::IMWRITE_WEBP_QUALITY, 101}));
    gfx::WebpDecoder webp;
    ASSERT_TRUE(webp.Open(webpPath.string()));
    EXPECT_EQ(webp.FrameCount(), 1);
    EXPECT_EQ(webp.CanvasSize(), (gfx::SizeI{5, 3}));
    gfx::AnimationFrame f;
    ASSERT_TRUE(webp.DecodeFrame(0, f));
    EXPECT_EQ(Px(f.pixels, 4, 2), 0xFFFF0000u);
    ASSERT_TRUE(webp.DecodeFrame(0, f));  // going back restarts
}

// A header that declares a picture (or a GIF frame) beyond the largest surface, or a PNG chunk
// longer than the file, is refused before the decoder allocates all of it for a few bytes;
// pictures within the bound still decode.
TEST(GfxImageFile, OversizedDeclaredPicturesAreRefusedBeforeDecoding) {
    // 119 bytes declaring a 32770 x 26114 JPEG, with stray bytes before its scan.
    const std::vector<uint8_t> jpeg = {
        0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01,
        0x00, 0x00, 0xff, 0xdb, 0x00, 0x43, 0x00, 0x03, 0x02, 0x02, 0x02, 0x02, 0x02, 0x03, 0x02, 0x02, 0x02, 0x03,
        0x03, 0x03, 0x03, 0x04, 0x06, 0x04, 0x04, 0x04, 0x04, 0x04, 0x08, 0x06, 0x06, 0x05, 0x06, 0x09, 0x08, 0x0a,
        0x0a, 0x09, 0x08, 0x09, 0x09, 0x0a, 0x0c, 0x0f, 0x0c, 0x0a, 0x0b, 0x0e, 0x0b, 0x09, 0x09, 0x0d, 0x11, 0x0c,
        0x0e, 0x0f, 0x10, 0x10, 0x11, 0x10, 0x0a, 0x0c, 0x12, 0x13, 0x12, 0x10, 0x13, 0x0f, 0x10, 0x10, 0x10, 0xff,
        0xc0, 0x00, 0x0b, 0x08, 0x66, 0x02, 0x80, 0x02, 0x01, 0x01, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xda,
        0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3f, 0x00, 0x27, 0xff, 0xd9};
    // A PNG whose header says 20000 x 1.
    std::vector<uint8_t> png;
    ASSERT_TRUE(cv::imencode(".png", cv::Mat(1, 1, CV_8UC3, cv::Scalar(1, 2, 3)), png));
    const std::vector<uint8_t> wide = {0x00, 0x00, 0x4e, 0x20};
    // The width is the first field of the PNG header chunk: 8 bytes of signature, 4 of length and
    // 4 of chunk type come before it. It is stored with the high byte first.
    std::copy(wide.begin(), wide.end(), png.begin() + 16);

    // A PNG whose text chunk after the picture data declares 1.5 GB in a file of a few bytes.
    std::vector<uint8_t> lyingChunk;
    ASSERT_TRUE(cv::imencode(".png", cv::Mat(8, 8, CV_16UC3, cv::Scalar(1, 2, 3)), lyingChunk));
    // A PNG chunk begins with its length and its type. The huge length is followed by the type
    // tEXt and just four bytes of content.
    const std::vector<uint8_t> text = {0x5d, 0x00, 0x00, 0x25, 't', 'E', 'X', 't', 'd', 'a', 't', 'e'};
    // The closing IEND chunk has no content, so it is always 12 bytes: length, type and checksum,
    // 4 each.
    lyingChunk.insert(lyingChunk.end() - 12, text.begin(), text.end());  // before IEND

    // A size of its own, so that the check below can tell whether a refused call touched it.
    gfx::Surface s(1, 1);
    EXPECT_FALSE(gfx::DecodeImage(jpeg, s));
    EXPECT_FALSE(gfx::DecodeImage(png, s));
    EXPECT_FALSE(gfx::DecodeImage(lyingChunk, s));
    const fs::path path = TempPath("oversized.png");
    // The same JPEG bytes again, this time through a file, since loading from a path must apply
    // the same limit.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    EXPECT_FALSE(gfx::LoadImageFile(path.string(), s));
    EXPECT_EQ(s.Size(), (gfx::SizeI{1, 1}));

    // A GIF frame declared 33938 x 43407 behind an extension whose first data block is empty.
    const std::vector<uint8_t> gif = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x04, 0x00, 0x04, 0x00, 0xf0, 0x00,
                                      0x00, 0x04, 0x84, 0x8f, 0x09, 0x05, 0x00, 0x21, 0x00, 0x00, 0x00, 0x2c,
                                      0x00, 0x00, 0x02, 0x04, 0x92, 0x84, 0x8f, 0xa9, 0x05, 0x00, 0x3b};
    gfx::GifDecoder decoder;
    // Here the screen itself is small and only the frame is huge, so checking the canvas size
    // alone would not be enough.
    EXPECT_FALSE(decoder.OpenMemory(gif));

    std::vector<uint8_t> small;
    // An ordinary picture must still decode after the refusals, into the same surface; 2 rows by 3
    // columns read back as 3 x 2.
    ASSERT_TRUE(cv::imencode(".jpg", cv::Mat(2, 3, CV_8UC3, cv::Scalar(0, 0, 255)), small));
    ASSERT_TRUE(gfx::DecodeImage(small, s));
    EXPECT_EQ(s.Size(), (gfx::SizeI{3, 2}));
    // Takes out exactly the 12 bytes inserted before IEND. The rest of the file is unchanged, so
    // its decoding now shows that the false chunk length caused the refusal.
    lyingChunk.erase(lyingChunk.end() - 12 - std::ptrdiff_t(text.size()), lyingChunk.end() - 12);
    ASSERT_TRUE(gfx::DecodeImage(lyingChunk, s));
    EXPECT_EQ(s.Size(), (gfx::SizeI{8, 8}));
}

// An animation whose header declares a canvas beyond the largest surface is refused before the
// decoder allocates that canvas (this one asked for 16 GB).
TEST(GfxImageFile, OversizedWebpCanvasIsRefusedBeforeDecoding) {
    const std::vector<uint8_t> webp = {
        0x52, 0x49, 0x46, 0x46, 0xc0, 0x00, 0x00, 0x00, 0x57, 0x45, 0x42, 0x50, 0x56, 0x50, 0x38, 0x58, 0x0a, 0x00,
        0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0xfd, 0x00, 0x00, 0xfc, 0x13, 0xf8, 0x41, 0x4e, 0x49, 0x4d, 0x06, 0x00,
        0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x41, 0x4e, 0x4d, 0x46, 0x48, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x03, 0x00, 0x00, 0x64, 0x00, 0x00, 0x02, 0x56, 0x50, 0x38, 0x20,
        0x30, 0x00, 0x00, 0x00, 0xd0, 0x01, 0x00, 0x9d, 0x01, 0x2a, 0x04, 0x00, 0x04, 0x00, 0x02, 0x00, 0x34, 0x25,
        0xa0, 0x02, 0x74, 0xba, 0x01, 0xf8, 0x00, 0x03, 0xb0, 0x00, 0xfe, 0xf0, 0xc4, 0x0b, 0xff, 0x20, 0xb9, 0x61,
        0x75, 0xc8, 0xd7, 0xff, 0x20, 0x3f, 0xe4, 0x07, 0xfc, 0x80, 0xff, 0xf8, 0xf2, 0x00, 0x00, 0x00, 0x41, 0x4e,
        0x4d, 0x46, 0x44, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x03, 0x00, 0x00,
        0x64, 0x00, 0x00, 0x00, 0x56, 0x50, 0x38, 0x20, 0x2c, 0x00, 0x00, 0x00, 0x94, 0x01, 0x00, 0x9d, 0x01, 0x2a,
        0x04, 0x00, 0x04, 0x00, 0x00, 0x00, 0x31, 0x25, 0xa0, 0x02, 0x74, 0xba, 0x00, 0x03, 0x98, 0x00, 0xfe, 0x46,
        0x3c, 0x00, 0x00, 0x00, 0x57, 0x45, 0x42, 0x50, 0x56, 0x50, 0x33, 0x20, 0x30, 0x00, 0x00, 0x61, 0x75, 0xc8,
        0xd7, 0xff, 0x20, 0x3f, 0xe4, 0x07, 0xfc, 0x80, 0xff, 0xf8, 0xf2, 0x00, 0x00, 0x00};
    const fs::path path = TempPath("oversized.webp");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(webp.data()), std::streamsize(webp.size()));
    gfx::WebpDecoder decoder;
    EXPECT_FALSE(decoder.Open(path.string()));
    // After a failed Open the decoder must report no frames, so a caller that loops over the count
    // does nothing.
    EXPECT_EQ(decoder.FrameCount(), 0);
}

// Only the program's picture formats reach the decoder: OpenCV's build would hand this file (250
// bytes it takes for DICOM) to a reader that crashes on it. BMP, TIFF and WebP still decode.
TEST(GfxImageFile, OnlyTheProgramsPictureFormatsAreDecoded) {
    const std::vector<uint8_t> dicomLike = {
        0x25, 0x50, 0x44, 0x46, 0x73, 0x43, 0x75, 0x62, 0x65, 0x11, 0x11, 0x11, 0xff, 0x11, 0x11, 0x11, 0xff, 0xff,
        0x3c, 0x47, 0x44, 0x41, 0x4c, 0x5f, 0x57, 0x4d, 0x54, 0x53, 0xff, 0x11, 0x11, 0x3d, 0x11, 0x11, 0x11, 0x11,
        0x11, 0x11, 0x11, 0x11, 0x11, 0x15, 0xee, 0xee, 0xee, 0xee, 0xb2, 0xc8, 0x0d, 0x00, 0x10, 0x61, 0x00, 0x00,
        0x11, 0x11, 0x11, 0x11, 0x11, 0x92, 0x11, 0x3c, 0x6e, 0x31, 0x3a, 0x4c, 0x65, 0x76, 0x65, 0x6c, 0x2d, 0x31,
        0x42, 0x5f, 0x47, 0x72, 0x61, 0x6e, 0x75, 0x6c, 0x65, 0x5f, 0x49, 0x44, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
        0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x00, 0x00, 0x00, 0x10, 0x11,
        0x04, 0x11, 0x11, 0x11, 0x11, 0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49,
        0x48, 0x44, 0x44, 0x49, 0x43, 0x4d, 0x02, 0x00, 0x00, 0x00, 0x02, 0x01, 0x03, 0x00, 0x00, 0x00, 0x48, 0x78,
        0x9f, 0x67, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x01, 0x74, 0x12, 0x10, 0xf7, 0xd8,
        0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x61, 0x82, 0x20, 0x20, 0x20, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
        0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
        0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
        0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
        0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00, 0x00};
    gfx::Surface s(1, 1);
    EXPECT_FALSE(gfx::DecodeImage(dicomLike, s));
    // The extension only chooses OpenCV's encoder. DecodeImage gets the bytes without a name and
    // has to recognise the format from them.
    for (const char* extension : {".bmp", ".tiff", ".webp"}) {
        std::vector<uint8_t> encoded;
        ASSERT_TRUE(cv::imencode(extension, cv::Mat(2, 3, CV_8UC3, cv::Scalar(0, 0, 255)), encoded));
        ASSERT_TRUE(gfx::DecodeImage(encoded, s)) << extension;
        EXPECT_EQ(s.Size(), (gfx::SizeI{3, 2})) << extension;
    }
    // A well-formed picture in a format that OpenCV can write. It is refused for its format alone,
    // so the limit is a list of accepted formats and not just a check for damaged files.
    std::vector<uint8_t> pnm;
    ASSERT_TRUE(cv::imencode(".ppm", cv::Mat(2, 3, CV_8UC3, cv::Scalar(0, 0, 255)), pnm));
    EXPECT_FALSE(gfx::DecodeImage(pnm, s));
}
