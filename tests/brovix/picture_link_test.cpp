// Pictures at brovix's end of a real link, both ends in this process: brovix's endpoint writes
// through the picture writer (or the browser source), kestrava's end (i_client, no peer program)
// receives the VIDEO records on its reader thread.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "brovix/bgr_converter.h"
#include "brovix/browser_source.h"
#include "brovix/picture_writer.h"
#include "platform/web/framework.h"
#include "tests/brovix/private_runtime_folder.h"
#include "tests/tools/wait_for.h"
#include "video/sources/avlink/client.h"
#include "video/sources/avlink/server.h"

namespace {

using kvtest::g_runtime;

// A flat BGRA picture of one colour.
std::vector<uint8_t> Picture(int width, int height, uint8_t b = 10, uint8_t g = 20, uint8_t r = 30) {
    // Widened before multiplying, so that a large picture's byte count is not computed in int.
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = b;
        pixels[i + 1] = g;
        pixels[i + 2] = r;
        pixels[i + 3] = 255;
    }
    return pixels;
}

// The search goes on one character after each match, so overlapping matches count too.
size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Filled from the client's reader thread while the test polls, hence the lock and the returned
// copies. It keeps the size of every record but the bytes of the newest only, so a test that looks
// at contents must wait for one record before causing the next.
class Received {
public:
    void Add(const uint8_t* bytes, int32_t count) {
        std::lock_guard<std::mutex> guard(lock_);
        sizes_.push_back(size_t(count));
        last_.assign(bytes, bytes + count);
    }
    std::vector<size_t> Sizes() {
        std::lock_guard<std::mutex> guard(lock_);
        return sizes_;
    }
    std::vector<uint8_t> Last() {
        std::lock_guard<std::mutex> guard(lock_);
        return last_;
    }

private:
    std::mutex lock_;
    std::vector<size_t> sizes_;
    std::vector<uint8_t> last_;
};

class PictureLink : public ::testing::Test {
protected:
    // The server must be up under the client's id before the client opens the link, and the
    // callback is in place before the writer exists, so no picture can arrive unrecorded. The
    // server gets no command handler: format, pause, resume and isReady work here without one.
    void SetUp() override {
        server_ = std::make_unique<avlink::i_server>(client_.connectionId(), nullptr);
        ASSERT_TRUE(server_->start());
        ASSERT_TRUE(client_.source().open());
        client_.source().setVideoCallback(
            [](const uint8_t* bytes, int32_t count, void* user) { static_cast<Received*>(user)->Add(bytes, count); },
            &received_);
        writer_ = std::make_unique<brovix::PictureWriter>(*server_);
    }
    void TearDown() override {
        // The far end's close wakes the reader once more: nothing may reach this test's locals.
        client_.source().setVideoCallback({}, nullptr);
        // The writer was built on a reference to the server, so it goes first.
        writer_.reset();
        server_.reset();
    }

    vcapture::IAVSource& Sent() { return client_.source(); }
    // The commands sent before it have been applied: brovix answers isReady after them.
    void Settle() { Sent().isReady(); }
    // The list of sizes only grows, so "at least" cannot miss the moment; tests that need an exact
    // number compare the sizes afterwards.
    bool Arrived(size_t count) {
        return kvtest::WaitUntil([&] { return received_.Sizes().size() >= count; });
    }

    avlink::i_client client_{""};
    std::unique_ptr<avlink::i_server> server_;
    std::unique_ptr<brovix::PictureWriter> writer_;
    // Destroyed before client_, whose callback points here; that is why TearDown takes the
    // callback away first.
    Received received_;
};

TEST_F(PictureLink, RecordsHaveTheSizeOfTheFormatUpToTheWholeSection) {
    struct Case {
        int32_t format;
        int width, height;
        size_t bytes;
    };
    // Format 0 gives three bytes a pixel and any other value four, 7 included: 1280 x 720 makes
    // 2,764,800 or 3,686,400. The last two rows fill the section to the byte, 2048 x 1152 x 4 and
    // 2048 x 1536 x 3 both being 9,437,184.
    const Case cases[] = {
        {1, 1280, 720, 3'686'400}, {0, 1280, 720, 2'764'800}, {7, 1, 1, 4},
        {0, 1, 1, 3},              {1, 2048, 1152, 9'437'184}, {0, 2048, 1536, 9'437'184},
    };
    size_t sent = 0;
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.format) + " " + std::to_string(c.width) + "x" + std::to_string(c.height);
        Sent().setImageFormat(c.format);
        // Write runs directly on this thread, while the format travels over the link; without the
        // wait the picture could still go out in the previous row's format.
        Settle();
        const std::vector<uint8_t> picture = Picture(c.width, c.height);
        ASSERT_TRUE(writer_->Write(picture.data(), c.width, c.height)) << what;
        // Waiting for each record makes the size and bytes read below those of this row.
        ASSERT_TRUE(Arrived(++sent)) << what;
        EXPECT_EQ(received_.Sizes().back(), c.bytes) << what;
        const std::vector<uint8_t> bytes = received_.Last();
        const size_t pixel = c.format != 0 ? 4 : 3;
        // First and last pixel: BGRA as painted, or its blue, green and red.
        for (size_t at : {size_t(0), bytes.size() - pixel}) {
            EXPECT_EQ(bytes[at], 10) << what;
            EXPECT_EQ(bytes[at + 1], 20) << what;
            EXPECT_EQ(bytes[at + 2], 30) << what;
            if (pixel == 4) {
                EXPECT_EQ(bytes[at + 3], 255) << what;
            }
        }
    }
}

TEST_F(PictureLink, APictureTooLargeForTheSectionIsDroppedAndTheFirstDropLogged) {
    struct Case {
        int32_t format;
        int width, height;
    };
    // 9,441,792 bytes of BGRA and 9,443,328 of BGR: one row past the section.
    const Case cases[] = {{1, 2049, 1152}, {0, 2048, 1537}, {1, 2049, 1152}};
    const std::string line = "does not fit the video section (9437184 bytes): dropped";
    // The log may already hold such lines from earlier in the process, so only the increase is
    // checked.
    const size_t before = Occurrences(kvtest::LogText(), line);
    for (const Case& c : cases) {
        Sent().setImageFormat(c.format);
        Settle();
        const std::vector<uint8_t> picture = Picture(c.width, c.height);
        EXPECT_FALSE(writer_->Write(picture.data(), c.width, c.height)) << c.format;
    }
    EXPECT_EQ(writer_->converter().contextsMade(), 0) << "no scaler is made for a picture that cannot go";
    // The last row left format 1 in force, so 4 x 4 pixels make 64 bytes. As it is the only record
    // received, none of the dropped pictures went out, and a drop does not block what follows.
    const std::vector<uint8_t> small = Picture(4, 4);
    ASSERT_TRUE(writer_->Write(small.data(), 4, 4));
    ASSERT_TRUE(Arrived(1));
    EXPECT_EQ(received_.Sizes(), std::vector<size_t>{4 * 4 * 4});
    const std::string log = kvtest::LogText();
    // Three drops, in both formats, add one line, and it names the first picture.
    EXPECT_EQ(Occurrences(log, line), before + 1) << log;
    EXPECT_NE(log.find("a 2049x1152 picture of 9441792 bytes does not fit"), std::string::npos) << log;
}

TEST_F(PictureLink, NothingIsWrittenWhilePausedAndTheNextPictureAfterResumeIs) {
    // Each picture has its own value in all colour channels, so the first byte tells which one
    // arrived, in BGRA and in BGR alike.
    const std::vector<uint8_t> first = Picture(8, 8, 1, 1, 1), paused = Picture(8, 8, 2, 2, 2),
                               resumed = Picture(8, 8, 3, 3, 3);
    for (const int32_t format : {1, 0}) {
        Sent().setImageFormat(format);
        Sent().resume();
        Settle();
        // Records of the previous format are still in the list, so counts are taken from here.
        const size_t before = received_.Sizes().size();
        ASSERT_TRUE(writer_->Write(first.data(), 8, 8)) << format;
        ASSERT_TRUE(Arrived(before + 1)) << format;
        Sent().pause();
        Settle();
        EXPECT_FALSE(writer_->Write(paused.data(), 8, 8)) << format;
        EXPECT_FALSE(writer_->Write(paused.data(), 8, 8)) << format;
        Sent().resume();
        Settle();
        ASSERT_TRUE(writer_->Write(resumed.data(), 8, 8)) << format;
        ASSERT_TRUE(Arrived(before + 2)) << format;
        // Exactly two more: the pictures offered while paused were discarded, not held back and
        // sent on resume.
        EXPECT_EQ(received_.Sizes().size(), before + 2) << format;
        EXPECT_EQ(received_.Last()[0], 3) << format << ": the picture after resume";
    }
}

TEST_F(PictureLink, EmptyPicturesWriteNothing) {
    const std::vector<uint8_t> picture = Picture(4, 4);
    for (const int32_t format : {1, 0}) {
        Sent().setImageFormat(format);
        Settle();
        EXPECT_FALSE(writer_->Write(nullptr, 4, 4)) << format;
        EXPECT_FALSE(writer_->Write(picture.data(), 0, 4)) << format;
        EXPECT_FALSE(writer_->Write(picture.data(), 4, 0)) << format;
        // Two negative sides multiply to a positive 16, so each side has to be checked and not
        // only the product.
        EXPECT_FALSE(writer_->Write(picture.data(), -4, -4)) << format;
    }
    EXPECT_TRUE(received_.Sizes().empty());
}

TEST(BgrConverter, TheScalerIsMadeOncePerResetAndPerPictureSize) {
    brovix::BgrConverter converter;
    struct Step {
        bool reset;
        int width, height;
        int made;  // scalers made so far
    };
    // A smaller picture than the scaler's must not be read as a larger one.
    const Step steps[] = {{false, 64, 48, 1}, {false, 64, 48, 1}, {true, 64, 48, 2},
                          {false, 32, 24, 3}, {false, 64, 48, 4}, {false, 64, 48, 4}};
    // The converter keeps one scaler. The second step reuses it, the reset forces the second one,
    // 32 x 24 the third, and going back to 64 x 48 the fourth, because the earlier one of that
    // size is gone.
    for (const Step& s : steps) {
        if (s.reset) converter.Reset();
        const std::vector<uint8_t> picture = Picture(s.width, s.height);
        // Convert must call back before it returns: the count is read right after it, and 0 would
        // show that no call came.
        size_t given = 0;
        ASSERT_TRUE(converter.Convert(picture.data(), s.width, s.height, [&](const uint8_t* bgr, size_t count) {
            given = count;
            // The last byte is the last pixel's red, which shows both the channel order and that
            // the picture was converted to its end.
            EXPECT_EQ(bgr[count - 1], 30);
        }));
        EXPECT_EQ(given, size_t(s.width) * size_t(s.height) * 3) << s.width << "x" << s.height;
        EXPECT_EQ(converter.contextsMade(), s.made) << s.width << "x" << s.height;
    }
}

// The browser source writes only pictures of the viewport applied last; no Chromium is needed.
TEST_F(PictureLink, TheBrowserSourceWritesOnlyPicturesOfTheViewportAppliedLast) {
    platform::web::Framework framework;  // not started: no browser is made
    auto source = std::make_shared<brovix::BrowserSource>(framework, *server_);
    const auto viewport = [](int width, int height) {
        brovix::BrowserSourceSettings settings;
        settings.width = width;
        settings.height = height;
        return settings;
    };
    Sent().setImageFormat(1);
    Settle();
    // With false the settings take effect without a browser being made, so the test can hand
    // pictures to paint itself.
    source->applySettings(false, viewport(32, 24));
    const std::vector<uint8_t> small = Picture(32, 24), large = Picture(64, 48);
    EXPECT_FALSE(source->paint(large.data(), 64, 48));  // a browser of an earlier viewport
    EXPECT_TRUE(source->paint(small.data(), 32, 24));
    ASSERT_TRUE(Arrived(1));
    // From here the size accepted before is refused, so a late picture from before the change
    // cannot reach the link.
    source->applySettings(false, viewport(64, 48));
    EXPECT_FALSE(source->paint(small.data(), 32, 24));
    EXPECT_TRUE(source->paint(large.data(), 64, 48));
    ASSERT_TRUE(Arrived(2));
    // 3,072 and 12,288 bytes; a refused picture would show up as an extra size.
    EXPECT_EQ(received_.Sizes(), (std::vector<size_t>{32 * 24 * 4, 64 * 48 * 4}));
}

TEST_F(PictureLink, TheFirstLoadWithStatus200MakesTheSourceReadyForGood) {
    platform::web::Framework framework;
    auto source = std::make_shared<brovix::BrowserSource>(framework, *server_);
    struct Step {
        int status;
        bool ready;
    };
    // Loaded and ready differ: each load end marks the page loaded whatever its status, while
    // ready waits for the first 200 and then stays. The 404 gives no before the 200 and yes after
    // it.
    const Step steps[] = {{404, false}, {0, false}, {200, true}, {404, true}, {500, true}};
    for (const Step& s : steps) {
        // Cleared at each step, so that a true value afterwards comes from this load end and not
        // from the one before.
        source->setLoaded(false);
        source->loadEnded(s.status);
        EXPECT_TRUE(source->loaded()) << s.status;
        EXPECT_EQ(Sent().isReady(), s.ready) << s.status;
    }
}

}  // namespace
