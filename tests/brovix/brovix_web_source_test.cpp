// End to end: kestrava's web-page source runs the real brovix, whose Chromium plays a page's
// tone; the sound reaches the scene's mixer on the source's own track.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/brovix/brovix_fixture.h"
#include "tests/tools/wait_for.h"
#include "tests/video/sources/recording_mixer.h"
#include "video/compositor/layer.h"
#include "video/sources/web_browser_source.h"

namespace {

using kvtest::kStartBound;

using BrovixProcess = kvtest::BrovixProcess;

TEST_F(BrovixProcess, APagesSoundReachesTheMixerOnItsSourcesTrack) {
    std::ofstream(pages_ / "tone.html") << R"(<html><body style='background:#00f'><script>
const ctx = new AudioContext(), tone = ctx.createOscillator();
tone.connect(ctx.destination); tone.start();
</script></body></html>)";
    kvtest::RecordingMixer mixer;
    vcapture::CMMFLayer layer(nullptr);
    {
        vcapture::CWebBrowserSource source(layer, BROVIX_PROGRAM);
        source.setName("Tone page");
        source.setPath(server_.Url("/tone.html").c_str());
        source.setViewport(320, 240);
        source.setMixer(&mixer);
        source.start();
        ASSERT_TRUE(source.isRunning());
        // A second of sound.
        EXPECT_TRUE(kvtest::WaitUntil([&] { return mixer.pushes().size() >= 100; }, kStartBound));
        source.stop();
    }
    const std::vector<kvtest::RecordingMixer::Push> pushes = mixer.pushes();
    ASSERT_FALSE(pushes.empty());
    for (const kvtest::RecordingMixer::Push& push : pushes) {
        EXPECT_EQ(push.track, 4097);
        EXPECT_EQ(push.kind, vcapture::CWebBrowserSource::kLevelKindWebPage);
        EXPECT_EQ(push.name, "Tone page");
        EXPECT_EQ(push.bytes % 4, 0u);
        EXPECT_LE(push.bytes, 16384u);
    }
}

}  // namespace
