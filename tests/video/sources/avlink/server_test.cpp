// The server end's checks, with both ends in this process.
#include "video/sources/avlink/server.h"

#include <sys/stat.h>

#include <cstring>
#include <mutex>
#include <stdexcept>

#include "platform/sys/named_event.h"
#include "platform/sys/shared_section.h"
#include "video/sources/avlink/client.h"
#include "tests/video/sources/avlink/link_fixture.h"

using namespace avlink;
using avlinktest::LinkFixture;
namespace fs = std::filesystem;

namespace {

// OnCommand runs as commands arrive, while the test polls Got, so both go through lock_.
class RecordingHandler : public ICommandHandler {
public:
    void OnCommand(const ReceivedCommand& command) override {
        std::lock_guard<std::mutex> guard(lock_);
        // The payload bytes go into a vector of their own, so a test can still read them after
        // OnCommand has returned.
        got_.emplace_back(command.command, std::vector<uint8_t>(command.payload.begin(), command.payload.end()));
    }
    // Returns a copy made under the lock; a reference would let the test read the vector while
    // OnCommand grows it.
    std::vector<std::pair<Command, std::vector<uint8_t>>> Got() {
        std::lock_guard<std::mutex> guard(lock_);
        return got_;
    }

private:
    std::mutex lock_;
    std::vector<std::pair<Command, std::vector<uint8_t>>> got_;
};

class ServerFixture : public avlinktest::LinkFixture {
protected:
    void SetUp() override {
        LinkFixture::SetUp();
        client_ = std::make_unique<i_client>("");
        // The client comes first because the server needs its connectionId to find the link both
        // ends share.
        server_ = std::make_unique<i_server>(client_->connectionId(), &handler_);
        ASSERT_TRUE(server_->start());
        ASSERT_TRUE(server_->source().open());
        ASSERT_TRUE(client_->source().open());
    }
    // Both ends go before the base fixture clears up, the server first.
    void TearDown() override {
        server_.reset();
        client_.reset();
        LinkFixture::TearDown();
    }
    // Waits for at least this many commands, not exactly this many; a test that cares about extras
    // must check the size itself.
    bool WaitForCommands(size_t count) {
        return kvtest::WaitUntil([&] { return handler_.Got().size() >= count; });
    }

    // Declared before server_, which holds its address: members are destroyed in reverse order, so
    // the handler outlives the server.
    RecordingHandler handler_;
    std::unique_ptr<i_client> client_;
    std::unique_ptr<i_server> server_;
};

TEST_F(ServerFixture, KeepsTheValuesItReceivesAndAnswersReadyFromItsFlag) {
    vcapture::IAVSource& sender = client_->source();
    shr_avsource& kept = server_->source();
    EXPECT_TRUE(kept.isOpen());
    sender.setTarget("http://127.0.0.1/x");
    sender.setViewport(1280, 720);
    sender.setImageFormat(1);
    sender.select("body {}");
    sender.setAudioFormat({22050, 8, 1});
    sender.pause();
    sender.setScrollPosition(0, 12);
    // Commands cross to the server asynchronously, so its getters are read only after all seven
    // calls, from setTarget to setScrollPosition, have been handled.
    ASSERT_TRUE(WaitForCommands(7));
    EXPECT_EQ(kept.getTarget(), "http://127.0.0.1/x");
    int32_t width = 0, height = 0;
    kept.getViewport(width, height);
    // One comparison checks both numbers: 1280 and 720 pack to 12800720, while a swapped pair
    // would give 7201280.
    EXPECT_EQ(width * 10000 + height, 1280 * 10000 + 720);
    EXPECT_EQ(kept.getImageFormat(), 1);
    EXPECT_EQ(kept.getSelector(), "body {}");
    vcapture::AudioFormatDesc format;
    kept.getAudioFormat(format);
    EXPECT_EQ(format.sampleRate, 22050);
    EXPECT_TRUE(kept.isPaused());
    // The handler gives the scroll its meaning: payload (second, first).
    const auto scroll = handler_.Got().back();
    EXPECT_EQ(scroll.first, Command::kSetScrollPosition);
    // setScrollPosition(0, 12) puts 12 in the first four bytes and 0 in the next four.
    EXPECT_EQ(GetI32(scroll.second.data()), 12);
    EXPECT_EQ(GetI32(scroll.second.data() + 4), 0);

    EXPECT_FALSE(kept.updatePending());
    sender.Update();
    EXPECT_TRUE(kvtest::WaitUntil([&] { return kept.updatePending(); }));
    // A pending update does not make the source ready. The flag alone decides, and the sender sees
    // it without a wait.
    EXPECT_FALSE(sender.isReady());
    kept.setReadyFlag(true);
    EXPECT_TRUE(sender.isReady());
    sender.resume();
    EXPECT_TRUE(kvtest::WaitUntil([&] { return !kept.isPaused(); }));
}

TEST_F(ServerFixture, DropsMalformedRecordsLogsTheFirstAndStillTakesTheNextCommand) {
    platform::sys::SharedSection section;
    platform::sys::NamedEvent event;
    const LinkNames names = LinkNamesFor(client_->connectionId());
    ASSERT_TRUE(section.Open(names.commandSection, kCommandSectionSize));
    ASSERT_TRUE(event.Open(names.commandEvent));
    // Four ways to be malformed: one integer where setViewport takes two, an unknown command name,
    // a leading number overwritten with 2000, and a number at offset 36 so large that adding 16 or
    // more wraps round in 32 bits.
    const std::vector<uint8_t> bad[] = {
        EncodeCommandRecord("setViewport", IntPayload({1})),
        EncodeCommandRecord("reboot", {}),
        [] {
            auto r = EncodeCommandRecord("Update", {});
            PutU32(r.data(), 2000);
            return r;
        }(),
        [] {
            auto r = EncodeCommandRecord("setTarget", std::vector<uint8_t>(8, 'a'));
            PutU32(r.data() + 36, 0xFFFFFFF0u);
            return r;
        }(),
    };
    for (const auto& record : bad) {
        // Writes past the client's own sender, which would not produce such records. The wait
        // below for a zero in the first four bytes keeps one record from overwriting another that
        // is still unread.
        std::memcpy(section.Data(), record.data(), record.size());
        event.Set();
        // A dropped record is taken all the same, so a sender need not wait for it.
        EXPECT_TRUE(kvtest::WaitUntil([&] { return GetU32(section.Data()) == 0; }));
    }
    client_->source().Update();
    ASSERT_TRUE(WaitForCommands(1));
    const auto got = handler_.Got();
    // Exactly one entry shows that none of the four bad records reached the handler.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, Command::kUpdate);
    const std::string log = kvtest::LogText();
    const size_t first = log.find("command record dropped");
    EXPECT_NE(first, std::string::npos);
    // The search starts one past the first hit. Had there been no hit, npos + 1 would wrap to 0
    // and search the whole log again.
    EXPECT_EQ(log.find("command record dropped", first + 1), std::string::npos) << "logged once";
}

TEST_F(ServerFixture, WritersRefuseRecordsLargerThanTheirSection) {
    // Atomic because the callbacks store the counts while the test polls them.
    std::atomic<int32_t> video{0}, audio{0};
    client_->source().setVideoCallback([&](const uint8_t*, int32_t count, void*) { video = count; }, nullptr);
    client_->source().setAudioCallback([&](const uint8_t*, int32_t count, void*) { audio = count; }, nullptr);
    std::vector<uint8_t> bytes(kVideoDataCapacity + 1, 7);
    // Each writer is tried on both sides of its limit: capacity + 1 bytes are refused, exactly the
    // capacity is accepted and arrives whole.
    EXPECT_FALSE(server_->writeVideo(bytes.data(), kVideoDataCapacity + 1));
    EXPECT_FALSE(server_->writeAudio(bytes.data(), kAudioDataCapacity + 1));
    EXPECT_TRUE(server_->writeVideo(bytes.data(), kVideoDataCapacity));
    EXPECT_TRUE(server_->writeAudio(bytes.data(), kAudioDataCapacity));
    EXPECT_TRUE(kvtest::WaitUntil([&] { return video == int32_t{kVideoDataCapacity} && audio == int32_t{kAudioDataCapacity}; }));
    // The counters die with this body; the server's end still sets the events as it goes.
    client_->source().setVideoCallback(nullptr, nullptr);
    client_->source().setAudioCallback(nullptr, nullptr);
}

// Uses the base fixture, since ServerFixture would start both ends before the folder could be
// opened up.
TEST_F(LinkFixture, EndsFailToStartWithTheTextTheUserIsShownWhenTheRuntimeFolderIsNotPrivate) {
    ASSERT_EQ(::chmod(folder_.c_str(), 0755), 0);
    fs::create_directory(folder_ / "kestrava");
    // The mode is set explicitly because the umask may narrow what create_directory gives, and the
    // folder may exist already.
    ASSERT_EQ(::chmod((folder_ / "kestrava").c_str(), 0755), 0);
    try {
        i_client client("");
        ADD_FAILURE() << "the client started";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Error create file mapping");
    }
    // Built outside the try block: the server reports the failure from start, whereas the client
    // reports it from its constructor.
    i_server server(1, nullptr);
    try {
        server.start();
        ADD_FAILURE() << "the server started";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Error create file mapping");
    }
}

}  // namespace
