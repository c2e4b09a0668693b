// The client end against the real server end in a second process (tests/tools/fake_brovix).
#include "video/sources/avlink/client.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "platform/sys/named_event.h"
#include "platform/sys/shared_section.h"
#include "tests/video/sources/avlink/link_fixture.h"

using namespace avlink;
using avlinktest::LinkFixture;
using avlinktest::ElapsedMs;
using avlinktest::ProcessEnded;
namespace fs = std::filesystem;

namespace {

// Writes each byte as two lowercase digits, high half first, so 0x5A gives "5a". The command tests
// compare this text with what the peer records, so digit case and order have to match the peer's
// own.
std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : bytes) text += {digits[b >> 4], digits[b & 15]};
    return text;
}

TEST_F(LinkFixture, FirstEndpointMakesItsObjectsAsConnection1AndStartsThePeerWithThatId) {
    i_client link(Fake());
    EXPECT_EQ(link.connectionId(), 1);
    EXPECT_EQ(link.source().connectionId(), 1);
    // Each size is a 4-byte length word plus the largest data: 9437184 + 4 for pictures and 16384
    // + 4 for sound.
    const std::pair<const char*, uintmax_t> made[] = {
        {"VORNQ_FileMappingObject_VIDEO1", 9437188}, {"VORNQ_FileMappingObject_AUDIO1", 16388},
        {"VORNQ_Event_VIDEO1", 4}, {"VORNQ_Event_AUDIO1", 4}, {"VORNQ_Event_COMMAND_Response1", 4}};
    for (const auto& [name, size] : made) {
        struct stat st {};
        // lstat does not follow links, so a symbolic link under this name would show its own mode
        // and size and fail the checks below.
        ASSERT_EQ(::lstat(LinkFile(name).c_str(), &st), 0) << name;
        EXPECT_EQ(static_cast<uintmax_t>(st.st_size), size) << name;
        EXPECT_EQ(st.st_mode & 07777, 0600u) << name;
    }
    EXPECT_FALSE(fs::exists(LinkFile("VORNQ_FileMappingObject_COMMAND1"))) << "the peer makes COMMAND";
    EXPECT_EQ(link.peerPid(), -1) << "no peer before open";

    ASSERT_TRUE(link.source().open());
    EXPECT_TRUE(link.source().isOpen());
    EXPECT_EQ(fs::file_size(LinkFile("VORNQ_FileMappingObject_COMMAND1")), 1028u);
    EXPECT_TRUE(fs::exists(LinkFile("VORNQ_Event_COMMAND1")));
    EXPECT_EQ(Lines("args "), std::vector<std::string>{"args 1"});
    EXPECT_EQ(Lines("program "), std::vector<std::string>{"program " + Fake().string()});
    // A process whose group id equals its own pid leads that group. Closing relies on this: one
    // signal to the group also reaches whatever the peer has started.
    EXPECT_EQ(::getpgid(link.peerPid()), link.peerPid()) << "the peer leads a process group of its own";

    // An empty program path gives an endpoint that starts no peer but still makes its own objects.
    // The first endpoint is still alive here, so the second must take another id.
    i_client second("");
    EXPECT_EQ(second.connectionId(), 2);
    EXPECT_TRUE(fs::exists(LinkFile("VORNQ_FileMappingObject_VIDEO2")));
}

// Sends the commands back to back, then compares the peer's record of them in order and byte for
// byte with the encoder's output. The getters afterwards show what the client itself remembers.
TEST_F(LinkFixture, EveryCommandReachesThePeerByteForByteAndItsValueIsKept) {
    i_client link(Fake());
    vcapture::IAVSource& source = link.source();
    ASSERT_TRUE(source.open());
    struct Case {
        std::function<void()> call;
        const char* name;
        std::vector<uint8_t> payload;
    };
    const std::string target = "http://127.0.0.1:8080/page?a=1";
    // The scroll arguments (0, 12) travel as {12, 0}, so the payload order is the reverse of the
    // call's. The second pause, after resume, makes the final state paused, which isPaused checks
    // below.
    const Case cases[] = {
        {[&] { source.setViewport(1280, 720); }, "setViewport", IntPayload({1280, 720})},
        {[&] { source.setImageFormat(1); }, "setImageFormat", IntPayload({1})},
        {[&] { EXPECT_TRUE(source.setTarget(target)); }, "setTarget", {target.begin(), target.end()}},
        {[&] { EXPECT_TRUE(source.select("body {}")); }, "select", {'b', 'o', 'd', 'y', ' ', '{', '}'}},
        {[&] { source.setAudioFormat({48000, 16, 1}); }, "setAudioFormat", IntPayload({48000, 16, 1})},
        {[&] { source.setScrollPosition(0, 12); }, "setScrollPosition", IntPayload({12, 0})},
        {[&] { source.pause(); }, "pause", {}},
        {[&] { source.resume(); }, "resume", {}},
        {[&] { source.pause(); }, "pause", {}},
        {[&] { source.Update(); }, "Update", {}},
    };
    for (const Case& c : cases) c.call();
    ASSERT_TRUE(WaitForLines("command ", std::size(cases))) << "a command was lost";
    const std::vector<std::string> got = Lines("command ");
    ASSERT_EQ(got.size(), std::size(cases));
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], std::string("command ") + cases[i].name + " " + Hex(EncodeCommandRecord(cases[i].name, cases[i].payload)));
    // A viewport record is a 40-byte header and two 4-byte numbers, 48 bytes or 96 hex digits.
    // This pins the size without relying on the encoder that produced the expected text.
    EXPECT_EQ(got[0].substr(got[0].rfind(' ') + 1).size(), 2 * 48u);

    int32_t width = 0, height = 0;
    source.getViewport(width, height);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 720);
    EXPECT_EQ(source.getImageFormat(), 1);
    EXPECT_EQ(source.getTarget(), target);
    EXPECT_EQ(source.getSelector(), "body {}");
    vcapture::AudioFormatDesc format;
    source.getAudioFormat(format);
    EXPECT_EQ(format.sampleRate, 48000);
    EXPECT_EQ(format.channels, 1);
    EXPECT_TRUE(source.isPaused());
    // Both start at 5 so that a getter that left them alone would be noticed. Unlike the other
    // values, the scroll position that was sent is not given back: it reads 0, not 12.
    int32_t x = 5, y = 5;
    EXPECT_EQ(source.getScrollPosition(x, y), 0);
    EXPECT_EQ(x + y, 0);
    EXPECT_EQ(source.getResultCode(), -1);
}

// The limit comes from the COMMAND section: 1028 bytes less the 40-byte header leaves 988 for the
// text.
TEST_F(LinkFixture, TooLongTextsAreNotSent) {
    i_client link(Fake());
    ASSERT_TRUE(link.source().open());
    EXPECT_TRUE(link.source().setTarget(std::string(988, 'a'))) << "the largest payload";
    EXPECT_FALSE(link.source().setTarget(std::string(989, 'b')));
    EXPECT_FALSE(link.source().select(std::string(989, 'c')));
    // Serves as an end mark: commands arrive in order, so once this one is recorded, an oversized
    // one sent earlier would be in the record too. Exactly two lines, the 988-byte target and
    // this, show that neither was sent.
    link.source().Update();
    ASSERT_TRUE(WaitForLines("command Update", 1));
    EXPECT_EQ(Lines("command ").size(), 2u);
    // A refused text must not replace the remembered one, or the client would report a target that
    // the peer never got.
    EXPECT_EQ(link.source().getTarget(), std::string(988, 'a'));
}

TEST_F(LinkFixture, IsReadyAsksThePeerAndReadsItsReply) {
    // Has to come before open: the script travels in the environment, which a process receives
    // when it starts. The peer answers no, then yes, and goes on with the last answer.
    Script("ready=0,1");
    i_client link(Fake());
    ASSERT_TRUE(link.source().open());
    EXPECT_FALSE(link.source().isReady());
    EXPECT_TRUE(link.source().isReady());
    EXPECT_TRUE(link.source().isReady());
    const std::string question = "command isReady " + Hex(EncodeCommandRecord("isReady", {}));
    // Three calls give three questions, so a yes is not remembered by the client; every call asks
    // again.
    EXPECT_EQ(Lines("command "), std::vector<std::string>(3, question));
    // The reply stays in place, its length word zeroed once read.
    platform::sys::SharedSection command;
    ASSERT_TRUE(command.Open("VORNQ_FileMappingObject_COMMAND1", 1028));
    const auto reply = EncodeIsReadyReply(true);
    // A zero length word marks the section as empty. The other 40 of the reply's 44 bytes are
    // compared from offset 4, since the first word no longer matches.
    EXPECT_EQ(GetU32(command.Data()), 0u);
    EXPECT_EQ(std::memcmp(command.Data() + 4, reply.data() + 4, reply.size() - 4), 0);
}

// Opening an open endpoint succeeds without doing anything: the pid stays the same and the peer's
// start line appears once.
TEST_F(LinkFixture, OpenTwiceStartsOnePeer) {
    i_client link(Fake());
    ASSERT_TRUE(link.source().open());
    const pid_t peer = link.peerPid();
    EXPECT_TRUE(link.source().open());
    EXPECT_EQ(link.peerPid(), peer);
    link.source().Update();
    ASSERT_TRUE(WaitForLines("command Update", 1));
    EXPECT_EQ(Lines("args ").size(), 1u);
}

TEST_F(LinkFixture, ACommandSectionLeftByAnEarlierRunIsNotTakenForThePeers) {
    // The leftovers have the size and mode of a real COMMAND section, 1028 bytes and 0600, so
    // checking those two alone would not turn the old section away.
    for (const char* name : {"VORNQ_FileMappingObject_COMMAND1", "VORNQ_Event_COMMAND1"}) {
        std::ofstream(LinkFile(name)) << std::string(1028, '\0');
        ::chmod(LinkFile(name).c_str(), 0600);
    }
    i_client link(Fake());
    ASSERT_TRUE(link.source().open());
    link.source().Update();
    // Had the client mapped the old file, the record would lie in memory that the new peer never
    // looks at, and this wait would run out.
    EXPECT_TRUE(WaitForLines("command Update", 1)) << "the command went to the peer's section";
}

// Nothing is queued for a later open, and the remembered values keep their defaults of 640 x 480,
// format 0, no target and not paused.
TEST_F(LinkFixture, CommandsBeforeOpenAreDroppedAndCloseBeforeOpenDoesNothing) {
    i_client link(Fake());
    vcapture::IAVSource& source = link.source();
    // The two text setters differ here: setTarget reports the drop with false, while select
    // returns true although nothing is sent.
    EXPECT_FALSE(source.setTarget("http://127.0.0.1/"));
    EXPECT_TRUE(source.select("body {}"));
    source.setViewport(1280, 720);
    source.setImageFormat(1);
    source.pause();
    source.Update();
    source.setScrollPosition(0, 12);
    EXPECT_FALSE(source.isReady());
    int32_t width = 0, height = 0;
    source.getViewport(width, height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_EQ(source.getTarget(), "");
    EXPECT_EQ(source.getImageFormat(), 0);
    EXPECT_FALSE(source.isPaused());

    source.close();
    EXPECT_EQ(link.peerPid(), -1);
    ASSERT_TRUE(source.open()) << "close before open left the endpoint usable";
    source.Update();
    ASSERT_TRUE(WaitForLines("command ", 1));
    // The one line is the Update sent after open. Had the earlier calls been kept, their lines
    // would stand before it.
    EXPECT_EQ(Lines("command ").size(), 1u) << "nothing sent before open arrives later";
}

TEST_F(LinkFixture, CloseKillsThePeersWholeGroupAndTheEndpointStaysClosed) {
    // Makes the peer start a process of its own and record its pid as "child <pid>"; substr(6)
    // below skips the word and the space.
    Script("child");
    i_client link(Fake());
    ASSERT_TRUE(link.source().open());
    ASSERT_TRUE(WaitForLines("child ", 1));
    const pid_t child = std::stoi(Lines("child ")[0].substr(6));
    const pid_t peer = link.peerPid();
    EXPECT_EQ(::getpgid(child), peer);
    link.source().close();
    EXPECT_FALSE(link.source().isOpen());
    // Signal 0 only tests whether the pid exists. A zombie still counts as existing, so -1 shows
    // that close has also collected the peer's exit status.
    EXPECT_EQ(::kill(peer, 0), -1) << "the peer is gone and reaped";
    // The child is not ours to reap, so its end may show a little after close returns. Hence the
    // polling, which also accepts a zombie.
    EXPECT_TRUE(kvtest::WaitUntil([&] { return ProcessEnded(child); }));
    // The peer made this file, but a killed peer cannot tidy up, so it has to be gone after close
    // whichever way the peer ended.
    EXPECT_FALSE(fs::exists(LinkFile("VORNQ_FileMappingObject_COMMAND1")));
    EXPECT_FALSE(link.source().open()) << "a new start builds a new endpoint";
    link.source().close();
}

// A peer that cannot run ends the wait for its end of the link at once, not after 10 s, and
// tells how it ended.
TEST_F(LinkFixture, AnOpenEndsAsSoonAsThePeerEndsAndItsExitCodeIsKept) {
    Script("exit=3");
    i_client link(Fake());
    EXPECT_EQ(link.peerEnded(), std::nullopt) << "no peer before open";
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(link.source().open());
    // Half of the 10 s limit: staying below it shows that the peer's end, not the timeout, stopped
    // the wait.
    EXPECT_LT(ElapsedMs(before), 5000);
    EXPECT_EQ(link.peerEnded(), 3);
}

// "close" first: a peer that ends by itself (and cleans up after itself) is not killed; one that
// does not read its commands any more is killed after the bound, with a log line.
TEST_F(LinkFixture, CloseAsksThePeerToEndAndKillsOnlyOneThatDoesNot) {
    // With an empty script the peer takes "close" and ends by itself. With "stall" it stops
    // reading after its first command, so it never sees "close" and has to be killed.
    const struct {
        const char* script;
        bool killed;
    } cases[] = {{"", false}, {"stall", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        Script(c.script);
        i_client link(Fake());
        ASSERT_TRUE(link.source().open());
        if (c.killed) {
            link.source().Update();  // the first command stalls it
            ASSERT_TRUE(WaitForLines("command Update", 1));
        }
        const pid_t peer = link.peerPid();
        // The log keeps growing over both rounds, so only the text added from here on is counted.
        const size_t logFrom = kvtest::LogText().size();
        const auto before = std::chrono::steady_clock::now();
        link.source().close();
        EXPECT_TRUE(ProcessEnded(peer));
        EXPECT_EQ(Lines("command close").size(), c.killed ? 0u : 1u);
        EXPECT_EQ(kvtest::LogCount("did not end within 3000 ms of \"close\"; killed", logFrom), c.killed ? 1 : 0);
        // The kill may not come before the full 3000 ms are over. For the willing peer the bound
        // of 0 always holds, so its speed is not checked.
        EXPECT_GE(ElapsedMs(before), c.killed ? 3000 : 0);
        // The rounds share one record file. Without this, the "command close" line of the first
        // round would be counted in the second, which expects none.
        fs::remove(Record());
    }
}

TEST_F(LinkFixture, ThePeersStderrLinesReachOurStderr) {
    const fs::path captured = folder_ / "stderr";
    // Replaces descriptor 2 itself, so that output written straight to the descriptor is caught
    // too. The copy kept here is what brings the real stderr back at the end.
    const int saved = ::dup(STDERR_FILENO);
    const int file = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    ::dup2(file, STDERR_FILENO);
    ::close(file);
    {
        i_client link(Fake());
        // EXPECT and not ASSERT: an ASSERT would return from the test at once and leave the
        // process's stderr pointing at the file.
        EXPECT_TRUE(link.source().open());
        EXPECT_TRUE(kvtest::WaitUntil([&] {
            std::ifstream in(captured);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            return text.find("fake_brovix 1: started\n") != std::string::npos;
        }));
    }
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
}

// Linux lists one entry in /proc/self/task for each live thread of the process.
int ThreadCount() {
    int count = 0;
    for ([[maybe_unused]] const auto& task : fs::directory_iterator("/proc/self/task")) ++count;
    return count;
}

TEST_F(LinkFixture, DestroyingTheEndpointWakesAndJoinsItsReaders) {
    const int before = ThreadCount();
    {
        // The readers start with the endpoint, before open and without a peer, so at destruction
        // both are waiting for records that never come.
        i_client link("");
        EXPECT_EQ(ThreadCount(), before + 2) << "a reader for pictures and one for sound";
        link.source().setVideoCallback([](const uint8_t*, int32_t, void*) {}, nullptr);
    }
    // Counted without polling, so the destructor must have joined both threads by the time it
    // returns.
    EXPECT_EQ(ThreadCount(), before);
    EXPECT_FALSE(fs::exists(LinkFile("VORNQ_FileMappingObject_VIDEO1"))) << "its own names go with it";
}

TEST_F(LinkFixture, PicturesAndSoundReachTheCallbacksAndAClearedCallbackGetsNoMore) {
    Script("frames=3");
    // Before the endpoint, so that they outlive its readers.
    std::mutex lock;
    // Each pair holds the byte count and one sample byte. Pictures give their last byte, so the
    // whole length has to be readable; sounds give their first.
    std::vector<std::pair<int32_t, uint8_t>> pictures, sounds;
    i_client link(Fake());
    link.source().setVideoCallback(
        [&](const uint8_t* bytes, int32_t count, void* user) {
            EXPECT_EQ(user, &pictures);
            std::lock_guard<std::mutex> guard(lock);
            pictures.emplace_back(count, bytes[count - 1]);
        },
        &pictures);
    link.source().setAudioCallback(
        [&](const uint8_t* bytes, int32_t count, void*) {
            std::lock_guard<std::mutex> guard(lock);
            sounds.emplace_back(count, bytes[0]);
        },
        nullptr);
    ASSERT_TRUE(link.source().open());
    link.source().setViewport(64, 32);
    link.source().setImageFormat(1);
    link.source().Update();
    // Records are not acknowledged: a reader may see only the last of quick ones.
    EXPECT_TRUE(kvtest::WaitUntil([&] {
        std::lock_guard<std::mutex> guard(lock);
        // The picture is 64 x 32 with 4 bytes a pixel, 8192 bytes, and the third one ends in 3.
        // Only the newest entry is checked, since earlier pictures may have been overwritten
        // before they were read.
        return !pictures.empty() && pictures.back() == std::make_pair(64 * 32 * 4, uint8_t{3}) && !sounds.empty();
    }));
    EXPECT_EQ(sounds.back(), std::make_pair(4096, uint8_t{0x5A}));
    link.source().setVideoCallback(nullptr, nullptr);
    const size_t seen = pictures.size();
    // Asks for more after the video callback is cleared. The audio callback stays set, so the
    // sound list can still grow while the picture count has to stay at what was seen.
    link.source().setImageFormat(0);
    link.source().Update();
    ASSERT_TRUE(kvtest::WaitUntil([&] {
        std::lock_guard<std::mutex> guard(lock);
        return sounds.size() >= 2;
    }));
    EXPECT_EQ(pictures.size(), seen);
}

// The test plays the server here: it opens the client's section and event by name, writes a length
// word and sets the event. The data bytes do not matter.
TEST_F(LinkFixture, OversizedVideoRecordsAreNotDelivered) {
    std::atomic<int64_t> largest{-1};
    i_client link("");
    link.source().setVideoCallback([&](const uint8_t*, int32_t count, void*) { largest = std::max<int64_t>(largest, count); },
                                   nullptr);
    platform::sys::SharedSection video;
    platform::sys::NamedEvent event;
    ASSERT_TRUE(video.Open("VORNQ_FileMappingObject_VIDEO1", kVideoSectionSize));
    ASSERT_TRUE(event.Open("VORNQ_Event_VIDEO1"));
    PutU32(video.Data(), kVideoDataCapacity + 1);
    event.Set();
    // Waiting for the log line makes sure the bad length has been read before the next one
    // replaces it in the same word.
    ASSERT_TRUE(kvtest::WaitUntil([] { return kvtest::LogText().find("video record of 9437185 bytes") != std::string::npos; }));
    PutU32(video.Data(), kVideoDataCapacity);
    event.Set();
    // The callback keeps the maximum, so a delivered record of 9437185 bytes would hide the valid
    // 9437184 and this wait would fail.
    EXPECT_TRUE(kvtest::WaitUntil([&] { return largest == int64_t{kVideoDataCapacity}; })) << "the largest record arrives";
}

// The peer records its first command and then stops taking any, so each later call finds the
// previous command still in place and waits its full time before going on.
TEST_F(LinkFixture, AStalledPeerDelaysTheNextCommandByAtMost50Milliseconds) {
    Script("stall");
    i_client link(Fake());
    ASSERT_TRUE(link.source().open());
    link.source().setViewport(1280, 720);
    ASSERT_TRUE(WaitForLines("command setViewport", 1));
    for (int i = 0; i < 2; ++i) {
        const auto start = std::chrono::steady_clock::now();
        link.source().setImageFormat(1);
        const int64_t took = ElapsedMs(start);
        // ElapsedMs cuts to whole milliseconds, so 49 leaves a little slack below the nominal 50.
        // The upper bound is wide because a busy machine may wake the thread late.
        EXPECT_GE(took, 49) << "it waited for the peer to take the previous command";
        EXPECT_LT(took, 1000);
    }
}

// This peer stays alive but never makes its section, so only the time limit can end the wait,
// unlike a peer that exits. The bounds allow for early rounding and slow machines.
TEST_F(LinkFixture, APeerThatNeverMakesCommandFailsOpenAfterAbout10Seconds) {
    Script("never");
    i_client link(Fake());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(link.source().open());
    EXPECT_GE(ElapsedMs(start), 9500);
    EXPECT_LT(ElapsedMs(start), 30000);
    EXPECT_FALSE(link.source().isOpen());
}

TEST_F(LinkFixture, CommandFilesThatAreNotPrivatelyOursAreRefusedAndLogged) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> plant;
    };
    // Every planted file, or the target of the link, holds 1028 bytes, so a wrong size cannot be
    // the reason for the refusal.
    const Case cases[] = {
        {"group bits", [](const fs::path& file) { std::ofstream(file) << std::string(1028, '\0'); ::chmod(file.c_str(), 0660); }},
        {"symbolic link", [this](const fs::path& file) {
             std::ofstream(folder_ / "elsewhere") << std::string(1028, '\0');
             fs::create_symlink(folder_ / "elsewhere", file);
         }},
        {"another owner", [](const fs::path& file) {
             std::ofstream(file) << std::string(1028, '\0');
             ::chmod(file.c_str(), 0600);
             // A group id of -1 leaves the group unchanged, so only the owner differs from a file
             // of our own.
             ASSERT_EQ(::chown(file.c_str(), 65534, static_cast<gid_t>(-1)), 0);
         }},
    };
    for (const Case& c : cases) {
        if (std::string(c.what) == "another owner" && ::getuid() != 0) continue;  // planting it needs root
        // No peer of its own: it waits for someone else's COMMAND, and finds the planted one.
        i_client link("");
        const std::string name = LinkNamesFor(link.connectionId()).commandSection;
        c.plant(LinkFile(name));
        // opened starts as true so that the false checked at the end must have come from open
        // itself.
        std::atomic<bool> opened{true}, done{false};
        // open blocks while it waits for COMMAND, so it runs on its own thread and leaves this one
        // free to watch the log and call close.
        std::thread opener([&] {
            opened = link.source().open();
            done = true;
        });
        EXPECT_TRUE(kvtest::WaitUntil([&] { return kvtest::LogText().find("refused " + name + ":") != std::string::npos; }))
            << c.what;
        link.source().close();  // ends the wait
        // Three seconds is well short of open's own limit of about 10 s, so an open that ignored
        // close would be noticed.
        EXPECT_TRUE(kvtest::WaitUntil([&] { return done.load(); }, std::chrono::seconds(3))) << c.what;
        opener.join();
        EXPECT_FALSE(opened) << c.what;
        // symlink_status looks at the link and not at its target. A refused file is left where it
        // was, since it is not the client's to delete; the test removes it for the next round.
        EXPECT_TRUE(fs::exists(fs::symlink_status(LinkFile(name)))) << c.what;
        fs::remove(LinkFile(name));
    }
}

// After the peer is killed without warning, a question must come back as false within a bounded
// time, later commands must return, and close must still work.
TEST_F(LinkFixture, APeerThatDiesLeavesTheEndpointUsableUntilClose) {
    i_client link(Fake());
    ASSERT_TRUE(link.source().open());
    ::kill(link.peerPid(), SIGKILL);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(link.source().isReady());
    EXPECT_LT(ElapsedMs(start), 5000) << "the wait for a reply is bounded";
    link.source().setViewport(320, 240);
    link.source().Update();
    link.source().close();
    EXPECT_FALSE(link.source().isOpen());
}

}  // namespace
