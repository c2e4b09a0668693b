// End to end: kestrava's web-page source runs the real brovix: the page's sound reaches the
// scene's mixer on the source's own track, a Chromium that cannot run stalls nothing, and a
// closed source leaves no sound sink behind.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/audio/pulse_test_support.h"
#include "tests/brovix/brovix_fixture.h"
#include "tests/tools/wait_for.h"
#include "tests/video/sources/recording_mixer.h"
#include "video/compositor/layer.h"
#include "video/sources/web_browser_source.h"

namespace {

using kvtest::kStartBound;
using namespace std::chrono_literals;

using BrovixProcess = kvtest::BrovixProcess;

// brovix's sound sink for the link with that id ("brovix_<pid>_<id>").
bool SinkOfLinkExists(int32_t id) {
    const std::string suffix = "_" + std::to_string(id);
    for (const std::string& name : audiotest::SinkNames())
        if (name.rfind("brovix_", 0) == 0 && name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            return true;
    return false;
}

int64_t MsSince(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

// A Chromium that cannot be run: start does not wait for brovix (it may run under the canvas
// lock), brovix ends at once, the source notices by its process, and the log says why once
// however often the scene starts it again.
TEST_F(BrovixProcess, AChromiumThatCannotRunStallsNothingAndTheLogSaysWhyOnce) {
    const std::filesystem::path folder = pages_ / "program";
    std::filesystem::create_directories(folder / "res");
    std::filesystem::copy_file(BROVIX_PROGRAM, folder / "brovix");
    std::ofstream(folder / "res" / "settings.tsv") << "page_renderer\t/nonexistent/chromium-headless-shell\n";
    vcapture::CMMFLayer layer(nullptr);
    vcapture::CWebBrowserSource source(layer, folder / "brovix");
    source.setPath(server_.Url("/page.html").c_str());
    const size_t logFrom = kvtest::LogText().size();
    for (int attempt = 1; attempt <= 2; ++attempt) {
        const auto before = std::chrono::steady_clock::now();
        source.start();
        EXPECT_LT(MsSince(before), 2000) << "attempt " << attempt;
        EXPECT_TRUE(kvtest::WaitUntil([&] { return !source.isRunning(); }, 5s)) << "attempt " << attempt;
        EXPECT_LT(MsSince(before), 5000) << "attempt " << attempt;
        EXPECT_FALSE(source.isConnected());
    }
    EXPECT_EQ(kvtest::LogCount("its page renderer ended (exit code 3: its Chromium could not be started); Chromium is "
                               "run from \"/nonexistent/chromium-headless-shell\"",
                               logFrom),
              1)
        << kvtest::LogText().substr(logFrom);
    source.stop();
}

// Stopping the source lets brovix end by itself, which takes its sink off the sound server;
// killed, it would leave the sink there as an output and a microphone.
TEST_F(BrovixProcess, StoppingTheSourceTakesBrovixsSinkAway) {
    vcapture::CMMFLayer layer(nullptr);
    vcapture::CWebBrowserSource source(layer, BROVIX_PROGRAM);
    source.setPath(server_.Url("/page.html").c_str());
    source.setViewport(320, 240);
    source.start();
    const int32_t id = source.connectionId();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return SinkOfLinkExists(id); }, kStartBound, 50ms));
    ASSERT_TRUE(kvtest::WaitUntil([&] { return source.isConnected(); }, kStartBound));
    const size_t logFrom = kvtest::LogText().size();
    source.stop();
    EXPECT_FALSE(SinkOfLinkExists(id));
    EXPECT_EQ(kvtest::LogCount("killed", logFrom), 0) << kvtest::LogText().substr(logFrom);
}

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
