/*
 * Checks the byte layout of the link's records in plain memory, with no second process. A command
 * record is a 40-byte header (total size at 0, name at 4, payload size at 36) followed by its
 * payload, with numbers stored low byte first. Expected records are built by hand and compared
 * with the encoder's; records are then padded to a whole section and given to the readers, both
 * valid and damaged. The last test covers picture and sound records, which have just a length word
 * before their data.
 */
#include "video/sources/avlink/link_records.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

using namespace avlink;

namespace {

// Takes the total and the payload size separately so that a test can make them disagree. The zero
// fill also ends the name, which must fit its 32 bytes.
std::vector<uint8_t> Header(uint32_t total, const std::string& name, uint32_t payload) {
    std::vector<uint8_t> bytes(40, 0);
    PutU32(bytes.data(), total);
    std::copy(name.begin(), name.end(), bytes.begin() + 4);
    PutU32(bytes.data() + 36, payload);
    return bytes;
}

// Pads with zeros to the full section, as a receiver would find it. An empty record therefore
// gives a total of 0, which reads as "no command".
std::vector<uint8_t> Section(std::vector<uint8_t> record) {
    record.resize(kCommandSectionSize, 0);
    return record;
}

std::vector<uint8_t> Truncated(std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

TEST(LinkRecords, NamesAreTheFixedTextsFollowedByTheDecimalId) {
    const LinkNames names = LinkNamesFor(7);
    EXPECT_EQ(names.commandSection, "VORNQ_FileMappingObject_COMMAND7");
    EXPECT_EQ(names.commandEvent, "VORNQ_Event_COMMAND7");
    EXPECT_EQ(names.replyEvent, "VORNQ_Event_COMMAND_Response7");
    EXPECT_EQ(names.videoSection, "VORNQ_FileMappingObject_VIDEO7");
    EXPECT_EQ(names.videoEvent, "VORNQ_Event_VIDEO7");
    EXPECT_EQ(names.audioSection, "VORNQ_FileMappingObject_AUDIO7");
    EXPECT_EQ(names.audioEvent, "VORNQ_Event_AUDIO7");
    EXPECT_EQ(LinkNamesFor(12).videoSection, "VORNQ_FileMappingObject_VIDEO12");
    // The picture limit is 2048 x 1152 pixels of 4 bytes, 9437184, plus the 4-byte length word.
    // Sound has 16384 + 4.
    EXPECT_EQ(kVideoSectionSize, 9437188u);
    EXPECT_EQ(kAudioSectionSize, 16388u);
}

TEST(LinkRecords, CommandRecordsHaveTheirExactBytes) {
    struct Case {
        const char* name;
        std::vector<uint8_t> payload;
        size_t size;
    };
    // Each size is 40 plus the payload: two numbers make 48, three make 52, and 988 bytes of text
    // fill the section's 1028 exactly.
    const Case cases[] = {
        {"setViewport", IntPayload({1280, 720}), 48},
        {"setScrollPosition", IntPayload({12, 0}), 48},
        {"setImageFormat", IntPayload({1}), 44},
        {"setAudioFormat", IntPayload({44100, 16, 2}), 52},
        {"Update", {}, 40},
        {"isReady", {}, 40},
        {"setTarget", std::vector<uint8_t>(988, 'a'), 1028},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> record = EncodeCommandRecord(c.name, c.payload);
        ASSERT_EQ(record.size(), c.size) << c.name;
        std::vector<uint8_t> expected = Header(static_cast<uint32_t>(c.size), c.name, static_cast<uint32_t>(c.payload.size()));
        expected.insert(expected.end(), c.payload.begin(), c.payload.end());
        EXPECT_EQ(record, expected) << c.name;
    }
    const std::vector<uint8_t> viewport = EncodeCommandRecord("setViewport", IntPayload({1280, 720}));
    // 1280 is 0x0500 and 720 is 0x02D0, so the low bytes 00 and D0 come first.
    EXPECT_EQ(std::vector<uint8_t>(viewport.begin() + 40, viewport.end()),
              (std::vector<uint8_t>{0x00, 0x05, 0, 0, 0xD0, 0x02, 0, 0}));
    // 40 + 989 is 1029, one more than the section holds. The encoder reports this with an empty
    // vector, which callers must check before sending.
    EXPECT_TRUE(EncodeCommandRecord("setTarget", std::vector<uint8_t>(989, 'a')).empty()) << "one byte over";
    // A name that is too long is cut, not refused. At 32 bytes it fills its field with no zero
    // after it, and the receiver rejects such a record.
    const std::vector<uint8_t> longName = EncodeCommandRecord(std::string(40, 'n'), {});
    EXPECT_EQ(std::string(longName.begin() + 4, longName.begin() + 36), std::string(32, 'n')) << "cut at 32 bytes";
}

TEST(LinkRecords, TheReplyIs44BytesWithTheReadyWordAtOffset40) {
    const auto reply = EncodeIsReadyReply(true);
    std::vector<uint8_t> expected = Header(44, "isReady", 4);
    expected.insert(expected.end(), {1, 0, 0, 0});
    EXPECT_EQ(std::vector<uint8_t>(reply.begin(), reply.end()), expected);
    EXPECT_EQ(ReadIsReadyReply(Section({reply.begin(), reply.end()})), true);
    const auto notReady = EncodeIsReadyReply(false);
    EXPECT_EQ(ReadIsReadyReply(Section({notReady.begin(), notReady.end()})), false);
    // Question and reply share the name "isReady"; the question has no payload. An empty optional
    // keeps "no reply yet" apart from a reply that says no.
    EXPECT_FALSE(ReadIsReadyReply(Section(EncodeCommandRecord("isReady", {}))).has_value()) << "the question is no reply";
}

TEST(LinkRecords, ReceiverTakesValidRecordsInAnyLetterCase) {
    for (const char* name : {"Update", "update", "UPDATE", "uPdAtE"}) {
        ReceivedCommand command;
        ASSERT_EQ(ReadCommandRecord(Section(EncodeCommandRecord(name, {})), command), RecordCheck::kValid) << name;
        EXPECT_EQ(command.command, Command::kUpdate);
        // The record is cut to its own 40 bytes, not the whole 1028-byte section.
        EXPECT_EQ(command.record.size(), 40u);
    }
    ReceivedCommand command;
    const std::vector<uint8_t> section = Section(EncodeCommandRecord("setTarget", std::vector<uint8_t>{'h', 'i'}));
    ASSERT_EQ(ReadCommandRecord(section, command), RecordCheck::kValid);
    EXPECT_EQ(std::string(command.payload.begin(), command.payload.end()), "hi");
    // Both large cases have 2359296 pixels, exactly the picture limit. The second is one pixel
    // wide, which shows that the area is limited and not the single side.
    for (const auto& [width, height] : {std::pair{1, 1}, {2048, 1152}, {1, 2359296}}) {
        ASSERT_EQ(ReadCommandRecord(Section(EncodeCommandRecord("setViewport", IntPayload({width, height}))), command),
                  RecordCheck::kValid) << width << " x " << height;
        EXPECT_EQ(GetI32(command.payload.data()), width);
    }
    EXPECT_EQ(ReadCommandRecord(Section({}), command), RecordCheck::kEmpty);
    const auto reply = EncodeIsReadyReply(true);
    // The reply lies in the same section as the commands and bears a command's name, so it needs a
    // result of its own or a receiver would take it for a bad question.
    EXPECT_EQ(ReadCommandRecord(Section({reply.begin(), reply.end()}), command), RecordCheck::kReply);
}

TEST(LinkRecords, ReceiverDropsMalformedRecords) {
    struct Case {
        const char* what;
        std::vector<uint8_t> section;
    };
    // Some cases are there to defeat a simpler check. The total 0xFFFFFFFF agrees with its payload
    // size, so only the upper bound stops it. Sides of -640 and -480 have a positive product.
    // 65536 x 65536 is 2^32, which is 0 in 32 bits. Twice 2147483647, times 4 bytes, wraps to
    // -17179869180 in signed 64 bits and would pass as small.
    const Case cases[] = {
        {"total not 40 + payload", Section(Header(44, "Update", 0))},
        {"total below the header", Section(Header(8, "Update", 0))},
        {"payload over 988", Section(Header(40 + 989, "setTarget", 989))},
        {"total over the section", Section(Header(0xFFFFFFFFu, "setTarget", 0xFFFFFFFFu - 40))},
        {"viewport of 4 bytes", Section(EncodeCommandRecord("setViewport", IntPayload({1})))},
        {"viewport 0 wide", Section(EncodeCommandRecord("setViewport", IntPayload({0, 480})))},
        {"viewport 0 high", Section(EncodeCommandRecord("setViewport", IntPayload({640, 0})))},
        {"viewport of negative sides", Section(EncodeCommandRecord("setViewport", IntPayload({-640, -480})))},
        {"viewport one pixel over the picture section", Section(EncodeCommandRecord("setViewport", IntPayload({2048, 1153})))},
        {"viewport whose area overflows 32 bits", Section(EncodeCommandRecord("setViewport", IntPayload({65536, 65536})))},
        {"viewport whose byte count overflows 64 bits",
         Section(EncodeCommandRecord("setViewport", IntPayload({2147483647, 2147483647})))},
        {"image format of 8 bytes", Section(EncodeCommandRecord("setImageFormat", IntPayload({1, 2})))},
        {"audio format of 8 bytes", Section(EncodeCommandRecord("setAudioFormat", IntPayload({1, 2})))},
        {"scroll of 12 bytes", Section(EncodeCommandRecord("setScrollPosition", IntPayload({1, 2, 3})))},
        {"pause with a payload", Section(EncodeCommandRecord("pause", IntPayload({1})))},
        {"unknown name", Section(EncodeCommandRecord("reboot", {}))},
        {"name without its end", Section(EncodeCommandRecord(std::string(32, 'U'), {}))},
        {"section shorter than its record", Truncated(EncodeCommandRecord("setTarget", std::vector<uint8_t>(10, 'x')), 45)},
    };
    for (const Case& c : cases) {
        ReceivedCommand command;
        std::string why;
        EXPECT_EQ(ReadCommandRecord(c.section, command, &why), RecordCheck::kMalformed) << c.what;
        // Every refusal must also give a reason, whichever check found the fault.
        EXPECT_FALSE(why.empty()) << c.what;
    }
}

TEST(LinkRecords, DataRecordsNeverReachBeyondTheirSection) {
    const std::vector<uint8_t> section(kAudioSectionSize);
    // A length of 0 is a valid, empty record and differs from the empty optional that means
    // refused.
    EXPECT_EQ(DataRecordBytes(section, 0)->size(), 0u);
    EXPECT_EQ(DataRecordBytes(section, kAudioDataCapacity)->size(), kAudioDataCapacity);
    // The result points into the section itself, just past the length word, so nothing is copied
    // and it is valid only as long as the section is.
    EXPECT_EQ(DataRecordBytes(section, kAudioDataCapacity)->data(), section.data() + 4);
    EXPECT_FALSE(DataRecordBytes(section, kAudioDataCapacity + 1));
    // Adding the 4-byte length word to this in 32 bits would wrap to 3 and seem to fit.
    EXPECT_FALSE(DataRecordBytes(section, 0xFFFFFFFFu));
    // Two bytes cannot even hold the length word, so the section is refused although the length
    // asked for is 0.
    EXPECT_FALSE(DataRecordBytes(std::span<const uint8_t>(section.data(), 2), 0));
}

}  // namespace
