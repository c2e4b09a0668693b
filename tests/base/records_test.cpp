#include <gtest/gtest.h>

#include <vector>

#include "base/effect_param_desc.h"
#include "base/fit_inside.h"
#include "base/preview_image.h"
#include "base/source_desc.h"
#include "base/webcam_info.h"

namespace {

SourceDesc FilledDesc() {
    SourceDesc d;
    d.kind = kSourceText;
    d.name = "Title";
    d.id = "0b4c2a9e-0000-4000-8000-000000000001";
    d.path = "/tmp/a.png";
    d.corners = {1, 2, 3, 4};
    d.properties["images"] = {"/a.png", "/b.png"};
    d.properties["interval"] = {"5"};
    d.text = "Hello";
    d.format.face = "Liberation Sans";
    d.format.scrollValue = 7;
    d.flags = kSourceFlagLoop | kSourceFlagRunning;
    return d;
}

}  // namespace

TEST(SourceDesc, Defaults) {
    SourceDesc d;
    EXPECT_EQ(d.zOrder, -1);
    EXPECT_EQ(d.sourceNumber, -1);
    EXPECT_EQ(d.kind, 0);
    EXPECT_EQ(d.captureWidth, 1280);
    EXPECT_EQ(d.captureHeight, 720);
    EXPECT_TRUE(d.visible);
    EXPECT_EQ(d.frameRate, 30.0f);
    EXPECT_EQ(d.volume, 1.0f);
    EXPECT_EQ(d.format.clr, 0xFFFFFFu);
    EXPECT_EQ(d.format.size, 12);
    EXPECT_EQ(d.format.align, 1);
    EXPECT_EQ(d.format.strokeWidth, 1u);
    EXPECT_EQ(d.format.underlineWidth, 1u);
    EXPECT_EQ(d.format.opacity, 1.0f);
    // a default record copied and destroyed frees its empty map cleanly
    { SourceDesc copy = d; }
}

TEST(SourceDesc, CopyIsDeepAndMoveEmptiesTheSource) {
    SourceDesc original = FilledDesc();
    SourceDesc copy(original);
    copy.properties["images"].push_back("/c.png");
    copy.format.face = "Other";
    EXPECT_EQ(original.properties["images"].size(), 2u);
    EXPECT_EQ(original.format.face, "Liberation Sans");

    SourceDesc assigned;
    assigned = original;
    EXPECT_EQ(assigned.format.scrollValue, 7);
    EXPECT_EQ(assigned.corners, (CornerRadii{1, 2, 3, 4}));

    SourceDesc moved(std::move(original));
    EXPECT_EQ(moved.name, "Title");
    EXPECT_EQ(moved.properties.size(), 2u);
    EXPECT_TRUE(original.name.empty() && original.id.empty() && original.path.empty());
    EXPECT_TRUE(original.text.empty() && original.properties.empty());

    SourceDesc target = FilledDesc();
    target = std::move(moved);
    EXPECT_TRUE(moved.name.empty() && moved.properties.empty());
    EXPECT_EQ(target.properties.at("interval"), std::vector<std::string>{"5"});

    // lists of descriptions grow by moving
    std::vector<SourceDesc> list;
    for (int i = 0; i < 20; ++i) list.push_back(FilledDesc());
    EXPECT_EQ(list.front().properties.size(), 2u);
}

TEST(SourceDesc, CornerOrderSwapIsItsOwnInverse) {
    CornerRadii desc{10, 20, 30, 40};  // tl, tr, br, bl
    CornerRadii layer = SwapCornerOrder(desc);
    EXPECT_EQ(layer, (CornerRadii{10, 20, 40, 30}));  // tl, tr, bl, br
    EXPECT_EQ(SwapCornerOrder(layer), desc);
}

TEST(SourceDesc, AudioTypesAndKindsMapBothWays) {
    struct Case { int32_t type, kind; } cases[] = {
        {0x4000, 12}, {0x4001, 13}, {0x4002, 14}, {0x4003, 16},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AudioTypeToSourceKind(c.type), c.kind) << c.type;
        EXPECT_EQ(SourceKindToAudioType(c.kind), c.type) << c.kind;
    }
    for (int32_t type : {0, 1, 0x3fff, 0x4004, 0x8000, -1}) EXPECT_EQ(AudioTypeToSourceKind(type), 0) << type;
    for (int32_t kind : {0, 1, 5, 11, 15, 17, -1}) EXPECT_EQ(SourceKindToAudioType(kind), 0) << kind;
}

TEST(SourceDesc, CaptureTypeToSourceKind) {
    struct Case { int32_t type, kind; } cases[] = {
        {1, 1}, {2, 4}, {3, 3}, {4, 2}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9},
        {0, 0}, {10, 0}, {12, 0}, {-1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CaptureTypeToSourceKind(c.type), c.kind) << c.type;
        if (c.kind) {
            EXPECT_EQ(CaptureTypeToSourceKind(c.kind), c.type) << "inverse of " << c.type;
        }
    }
}

TEST(PreviewImage, DefaultAndAssignment) {
    PreviewImage big;
    EXPECT_EQ(big.width, 320);
    EXPECT_EQ(big.height, 180);
    ASSERT_EQ(big.pixels.size(), 230400u);
    for (uint8_t b : big.pixels) ASSERT_EQ(b, 0);

    PreviewImage empty;
    empty.width = 0;
    empty.height = 0;
    empty.pixels.clear();
    big = empty;  // 0 x 0 onto 320 x 180
    EXPECT_EQ(big.width, 0);
    EXPECT_EQ(big.height, 0);
    EXPECT_FALSE(big.HasPixels());

    PreviewImage small;
    small.width = 2;
    small.height = 1;
    small.pixels = {1, 2, 3, 4, 5, 6, 7, 8};
    PreviewImage target;
    target = small;
    EXPECT_EQ(target.width, 2);
    EXPECT_EQ(target.pixels, small.pixels);
    small.pixels[0] = 99;
    EXPECT_EQ(target.pixels[0], 1);  // deep copy

    PreviewImage copy(small);
    EXPECT_EQ(copy.pixels[0], 99);

    PreviewImage noPixels;
    noPixels.pixels.clear();  // sized 320 x 180 but without a buffer
    target = noPixels;
    EXPECT_EQ(target.width, 320);
    EXPECT_FALSE(target.HasPixels());

    PreviewImage lying;  // claims more than it holds: never read past the buffer
    lying.width = 400;
    target = lying;
    EXPECT_FALSE(target.HasPixels());

    copy.Free();
    EXPECT_EQ(copy.width, 0);
    EXPECT_EQ(copy.height, 1);
    EXPECT_FALSE(copy.HasPixels());
}

TEST(EffectParamDesc, CopyIsDeep) {
    EffectParamDesc d;
    EXPECT_EQ(d.enabled, 0);
    EXPECT_EQ(d.category, 0);
    d.name = "Color Balance";
    EffectParamEntry entry;
    EXPECT_EQ(entry.position, static_cast<int32_t>(0x80000000u));
    entry.name = "Red";
    entry.items.push_back({});
    entry.items.back().text = "item";
    d.entries.push_back(entry);
    d.previews["item"] = PreviewImage();
    EffectParamDesc copy = d;
    d.entries[0].items[0].text = "changed";
    d.previews["item"].pixels[0] = 5;
    EXPECT_EQ(copy.entries[0].items[0].text, "item");
    EXPECT_EQ(copy.previews["item"].pixels[0], 0);
}

TEST(WebcamInfo, Defaults) {
    WebcamInfo w;
    EXPECT_EQ(w.deferred, 0);
    EXPECT_EQ(w.width, 1280);
    EXPECT_EQ(w.height, 720);
    EXPECT_EQ(w.frameRate, 30.0f);
}

TEST(FitInside, Table) {
    struct Case { SizeI bounds, size, expected; } cases[] = {
        {{1280, 720}, {1920, 1080}, {1280, 720}},
        {{1280, 720}, {640, 480}, {960, 720}},    // scaling up allowed
        {{1280, 720}, {1080, 1920}, {405, 720}},
        {{1920, 1080}, {1000, 900}, {1200, 1080}},
        {{100, 100}, {3, 7}, {42, 100}},          // 42.857 truncated
        {{1280, 720}, {0, 720}, {0, 0}},          // no shape to keep
        {{1280, 720}, {640, -1}, {0, 0}},
        {{0, 0}, {640, 480}, {0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitInside(c.bounds, c.size), c.expected)
            << c.size.width << "x" << c.size.height << " in " << c.bounds.width << "x" << c.bounds.height;
}
