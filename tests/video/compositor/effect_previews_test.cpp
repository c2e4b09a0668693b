// The gallery pictures drawn into the run-time resource folder at build time, found by the
// effect commands. The test program runs beside the application for that folder.
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "base/app_folders.h"
#include "video/compositor/effect_commands.h"
#include "video/compositor/post_effects.h"

namespace {

// Distinct BGR colours among a sample of the picture's pixels: a real picture has many.
size_t Colours(const PreviewImage& picture) {
    std::set<uint32_t> seen;
    const std::vector<uint8_t>& p = picture.pixels;
    for (size_t i = 0; i + 4 <= p.size(); i += 4 * 97)
        seen.insert(uint32_t(p[i]) | uint32_t(p[i + 1]) << 8 | uint32_t(p[i + 2]) << 16);
    return seen.size();
}

TEST(EffectPreviews, EveryGalleryEffectAndTransitionFindsItsPicture) {
    ASSERT_FALSE(GetResourceFolder().empty());
    vcapture::IVideoEffects effects;
    vcapture::AddPostEffects(effects);
    std::vector<EffectParamDesc> records;
    vcapture::ListCanvasEffects(effects, records);
    int found = 0;
    for (const EffectParamDesc& record : records) {
        switch (record.category) {
        case vcapture::kCategoryColor:
        case vcapture::kCategoryUnsharp:
        case vcapture::kCategoryArtistic:
        case vcapture::kCategoryFrames: {
            const auto preview = record.previews.find("preview");
            ASSERT_NE(preview, record.previews.end()) << record.name;
            EXPECT_EQ(preview->second.pixels.size(), size_t(320 * 180 * 4)) << record.name;
            EXPECT_GT(Colours(preview->second), 20u) << record.name;
            ++found;
            break;
        }
        case vcapture::kCategoryTransitions:
            for (const char* item : {"None", "Cross-Fade", "Fade-Out", "Fade-In", "Swap"}) {
                ASSERT_EQ(record.previews.count(item), 1u) << item;
                EXPECT_TRUE(record.previews.at(item).HasPixels()) << item;
            }
            // Each transition has its own picture.
            EXPECT_NE(record.previews.at("Cross-Fade").pixels, record.previews.at("Swap").pixels);
            EXPECT_NE(record.previews.at("Fade-Out").pixels, record.previews.at("Fade-In").pixels);
            ++found;
            break;
        default: break;
        }
    }
    EXPECT_GE(found, 20);
}

}  // namespace
