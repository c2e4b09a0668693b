#include "broadcast/engine/mp4_finish.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "tests/broadcast/movie_header.h"
#include "tests/broadcast/process_fixtures.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A 3 s fragmented MP4 as the recorder writes them, made by ffmpeg with extra encoder options.
std::string MakeFragmented(const kvtest::ScratchFolder& folder, const std::string& name,
                           const std::vector<std::string>& videoOptions) {
    const std::string path = folder.File(name);
    std::vector<std::string> argv{"/usr/bin/ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                  "testsrc=size=320x240:rate=30", "-f", "lavfi", "-i",
                                  "sine=frequency=1000:sample_rate=44100", "-t", "3", "-c:v", "libx264"};
    argv.insert(argv.end(), videoOptions.begin(), videoOptions.end());
    for (const char* arg : {"-c:a", "aac", "-movflags", "+frag_keyframe+empty_moov", "-frag_duration", "1000000"})
        argv.emplace_back(arg);
    argv.push_back(path);
    kvtest::RunCapture(argv);
    return path;
}

std::string PacketList(const std::string& path) {
    return kvtest::RunCapture({"/usr/bin/ffprobe", "-v", "error", "-show_entries",
                               "packet=stream_index,pts,dts,size,flags", "-of", "compact", path});
}

std::string DecodedChecksums(const std::string& path) {
    return kvtest::RunCapture({"/usr/bin/ffmpeg", "-v", "error", "-i", path, "-f", "framemd5", "-"});
}

// The finished file holds the same samples at the same times as its fragments did, pictures
// reordered by B-frames included, and decodes to the same pictures and sound.
TEST(Mp4Finish, TheFinishedFileHoldsExactlyWhatItsFragmentsHeld) {
    kvtest::ScratchFolder folder;
    const struct {
        const char* name;
        std::vector<std::string> options;
    } cases[] = {{"plain.mp4", {"-preset", "ultrafast", "-g", "30"}},
                 {"reordered.mp4", {"-preset", "fast", "-bf", "3", "-g", "45"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = MakeFragmented(folder, c.name, c.options);
        const std::string packets = PacketList(path), pictures = DecodedChecksums(path);
        ASSERT_GT(packets.size(), 1000u);
        const auto sizeBefore = std::filesystem::file_size(path);
        std::string why;
        ASSERT_TRUE(bcast::FinishFragmentedMp4(path, why)) << why;
        EXPECT_EQ(PacketList(path), packets);
        EXPECT_EQ(DecodedChecksums(path), pictures);
        const kvtest::MovieHeader header = kvtest::ReadMovieHeader(path);
        EXPECT_NEAR(header.seconds, 3.0, 0.1);  // reordered pictures end a few frames later
        EXPECT_EQ(header.fragments, 0);
        // The media stays where it was: the file grows by the index alone.
        EXPECT_LT(std::filesystem::file_size(path) - sizeBefore, 16u * 1024);
    }
}

// Whatever cannot be finished is refused and left byte for byte as it was, a file finished
// once included.
TEST(Mp4Finish, AFileItCannotFinishIsLeftAsItWas) {
    kvtest::ScratchFolder folder;
    const std::string whole = ReadAll(MakeFragmented(folder, "source.mp4", {"-preset", "ultrafast"}));
    ASSERT_GT(whole.size(), 10000u);
    std::string finished = whole;
    {
        const std::string path = folder.File("finished.mp4");
        WriteAll(path, whole);
        std::string why;
        ASSERT_TRUE(bcast::FinishFragmentedMp4(path, why)) << why;
        finished = ReadAll(path);
    }
    std::mt19937 random(7);
    std::string noise(5000, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {{"empty", ""},
                 {"noise", noise},
                 {"cut inside a fragment", whole.substr(0, whole.size() * 2 / 3)},
                 {"cut inside a box header", whole.substr(0, 40)},
                 {"finished already", finished}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.File("case.mp4");
        WriteAll(path, c.bytes);
        std::string why;
        EXPECT_FALSE(bcast::FinishFragmentedMp4(path, why));
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(ReadAll(path), c.bytes);
    }
    std::string why;
    EXPECT_FALSE(bcast::FinishFragmentedMp4(folder.File("missing.mp4"), why));
    EXPECT_FALSE(std::filesystem::exists(folder.File("missing.mp4")));
}

}  // namespace
