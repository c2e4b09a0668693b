// The commands at brovix's end of a real link, both ends in this process: kestrava's end
// (i_client, no peer program) sends, brovix's endpoint with brovix's command handler receives.
#include "brovix/command_handler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/sys/named_event.h"
#include "platform/sys/shared_section.h"
#include "tests/brovix/private_runtime_folder.h"
#include "tests/tools/wait_for.h"
#include "video/sources/avlink/client.h"
#include "video/sources/avlink/server.h"

using avlink::Command;
using avlink::IntPayload;

namespace {

using kvtest::g_runtime;

// Lets the test poll for calls while commands are still being delivered: both methods take the
// lock, and Calls() hands out a copy that later calls cannot change.
class RecordingScrollReceiver : public brovix::ScrollReceiver {
public:
    // The payload's second integer comes as the first argument; the pairs are stored in that
    // argument order, not in the payload's.
    void OnScrollCommand(int32_t second, int32_t first) override {
        std::lock_guard<std::mutex> guard(lock_);
        calls_.emplace_back(second, first);
    }
    std::vector<std::pair<int32_t, int32_t>> Calls() {
        std::lock_guard<std::mutex> guard(lock_);
        return calls_;
    }

private:
    std::mutex lock_;
    std::vector<std::pair<int32_t, int32_t>> calls_;
};

class BrovixCommands : public ::testing::Test {
protected:
    // The server takes its id from the client and must be started before the client's source
    // opens. The test then opens the command section and its event itself, by the names derived
    // from that id, so that it can read the length word and write records without the client.
    void SetUp() override {
        server_ = std::make_unique<avlink::i_server>(client_.connectionId(), &handler_);
        ASSERT_TRUE(server_->start());
        ASSERT_TRUE(client_.source().open());
        ASSERT_TRUE(command_.Open(avlink::LinkNamesFor(client_.connectionId()).commandSection,
                                  avlink::kCommandSectionSize));
        ASSERT_TRUE(commandEvent_.Open(avlink::LinkNamesFor(client_.connectionId()).commandEvent));
    }
    // Ends the server while the client and the handler it points to still exist.
    void TearDown() override { server_.reset(); }

    vcapture::IAVSource& Sent() { return client_.source(); }
    avlink::shr_avsource& Received() { return server_->source(); }
    // The section's first four bytes hold the record's length, and 0 means that the last record
    // has been taken. The other end changes the word concurrently, hence the atomic access.
    uint32_t LengthWord() {
        return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(command_.Data())).load();
    }
    // Puts a record into COMMAND as the sending end would, letters of the name included.
    void WriteRaw(const std::vector<uint8_t>& record) {
        // A record still waiting would be overwritten, so the word must be 0 first. A failed
        // ASSERT leaves only this helper, not the calling test.
        ASSERT_TRUE(kvtest::WaitUntil([&] { return LengthWord() == 0; }));
        // The body goes in first and the length last: the receiver takes a nonzero length as a
        // complete record, so storing it earlier could show it half a body. The event comes after
        // both, so a woken receiver finds the record there.
        std::memcpy(command_.Data() + 4, record.data() + 4, record.size() - 4);
        std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(command_.Data())).store(avlink::GetU32(record.data()));
        commandEvent_.Set();
    }
    bool Taken() {
        return kvtest::WaitUntil([&] { return LengthWord() == 0; });
    }

    // Declared before server_, so it is destroyed after the server that holds its address.
    brovix::CommandHandler handler_;
    avlink::i_client client_{""};
    std::unique_ptr<avlink::i_server> server_;
    platform::sys::SharedSection command_;
    platform::sys::NamedEvent commandEvent_;
};

TEST_F(BrovixCommands, EachCommandChangesItsValueAndIsTaken) {
    struct Case {
        const char* what;
        std::function<void()> send;
        std::function<bool()> received;
    };
    // The rows share one link and run in order. "resume" has to follow "pause": on a source that
    // is not paused its check could hold without the command having done anything.
    const Case cases[] = {
        {"setTarget", [&] { Sent().setTarget("http://127.0.0.1:9/a.html"); },
         [&] { return Received().getTarget() == "http://127.0.0.1:9/a.html"; }},
        {"setViewport", [&] { Sent().setViewport(1280, 720); },
         [&] {
             int32_t w = 0, h = 0;
             Received().getViewport(w, h);
             return w == 1280 && h == 720;
         }},
        {"setImageFormat", [&] { Sent().setImageFormat(1); }, [&] { return Received().getImageFormat() == 1; }},
        {"setAudioFormat", [&] { Sent().setAudioFormat({48000, 32, 1}); },
         [&] {
             vcapture::AudioFormatDesc format;
             Received().getAudioFormat(format);
             return format.sampleRate == 48000 && format.bitsPerSample == 32 && format.channels == 1;
         }},
        {"select", [&] { Sent().select("body {margin: 0}"); }, [&] { return Received().getSelector() == "body {margin: 0}"; }},
        {"pause", [&] { Sent().pause(); }, [&] { return Received().isPaused(); }},
        {"resume", [&] { Sent().resume(); }, [&] { return !Received().isPaused(); }},
        {"Update", [&] { Sent().Update(); }, [&] { return Received().updatePending(); }},
    };
    for (const Case& c : cases) {
        c.send();
        EXPECT_TRUE(kvtest::WaitUntil(c.received)) << c.what;
        EXPECT_TRUE(Taken()) << c.what;
    }
}

// The flag is raised by hand first, so that finding it cleared can only be the command's work.
TEST_F(BrovixCommands, CloseClearsTheOpenFlagTheProcessWaitsOn) {
    Received().setOpenFlag(true);
    client_.send(Command::kClose, {}, true);
    EXPECT_TRUE(kvtest::WaitUntil([&] { return !Received().isOpen(); }));
    EXPECT_TRUE(Taken());
}

TEST_F(BrovixCommands, UpdateIsKnownInAnyLetterCase) {
    for (const char* name : {"Update", "update", "UPDATE", "uPdAtE"}) {
        // Without this the flag left by the previous spelling would satisfy the wait below.
        Received().clearUpdatePending();
        WriteRaw(avlink::EncodeCommandRecord(name, {}));
        EXPECT_TRUE(kvtest::WaitUntil([&] { return Received().updatePending(); })) << name;
        EXPECT_TRUE(Taken()) << name;
    }
}

TEST_F(BrovixCommands, ScrollGoesToTheReceiverSecondIntegerFirstOnceThereIsOne) {
    RecordingScrollReceiver receiver;
    client_.send(Command::kSetScrollPosition, IntPayload({0, 120}), true);
    // Waiting here keeps the early command from being handled after the receiver is set, where it
    // would show up as an extra call.
    ASSERT_TRUE(Taken());  // no browser source yet: dropped
    handler_.SetScrollReceiver(&receiver);
    const std::vector<std::pair<int32_t, int32_t>> payloads{{0, 120}, {120, 0}, {0, 0}, {30, -120}};
    for (const auto& [first, second] : payloads) {
        client_.send(Command::kSetScrollPosition, IntPayload({first, second}), true);
        ASSERT_TRUE(Taken());
    }
    // Each payload comes out swapped: {30, -120} arrives as (-120, 30). Four calls for five
    // commands sent, since the first was dropped.
    const std::vector<std::pair<int32_t, int32_t>> expected{{120, 0}, {0, 120}, {0, 0}, {-120, 30}};
    // An empty section shows only that the record was taken, so the calls are awaited by count
    // before their order is compared.
    EXPECT_TRUE(kvtest::WaitUntil([&] { return receiver.Calls().size() == expected.size(); }));
    EXPECT_EQ(receiver.Calls(), expected);
    // The receiver is a local and the handler outlives it, so the pointer must go before the test
    // ends.
    handler_.SetScrollReceiver(nullptr);
}

TEST_F(BrovixCommands, ViewportsNoPictureCouldCarryAreDroppedAndTaken) {
    struct Case {
        int32_t width, height;
        bool kept;
    };
    // At four bytes a pixel 2048 x 1152 makes 9,437,184 bytes, just the video section's size, and
    // one more row is too much. 65536 x 65536 is 2^32 pixels, which 32-bit arithmetic would wrap
    // to 0 and let through.
    const Case cases[] = {
        {0, 480, false}, {640, 0, false}, {-1, -1, false}, {2048, 1153, false}, {65536, 65536, false},
        {1, 1, true},    {2048, 1152, true},
    };
    // The viewport expected before any is kept. A dropped one must leave the last kept value, so
    // these change only on kept rows.
    int32_t keptWidth = 640, keptHeight = 480;
    for (const Case& c : cases) {
        client_.send(Command::kSetViewport, IntPayload({c.width, c.height}), false);
        ASSERT_TRUE(Taken()) << c.width << " x " << c.height;
        if (c.kept) keptWidth = c.width, keptHeight = c.height;
        int32_t width = 0, height = 0;
        EXPECT_TRUE(kvtest::WaitUntil([&] {
            Received().getViewport(width, height);
            return width == keptWidth && height == keptHeight;
        })) << c.width << " x " << c.height << " left " << width << " x " << height;
    }
}

// This fixture has no browser source, so no load has ended with status 200, which is what turns
// the answer to yes.
TEST_F(BrovixCommands, IsReadyAnswersNoBeforeAnyPage) {
    EXPECT_FALSE(Sent().isReady());
}

}  // namespace
