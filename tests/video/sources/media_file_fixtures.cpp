/*
 * Makes the media files that tests ask for, each on its first request, and gives the same path
 * again for the rest of the process. A request looks in the table of finished files, and if the
 * file is not there it is produced by running ffmpeg on generated patterns and tones or by
 * changing the bytes of another of these files. Such a change asks for its source file through the
 * same entry point, so requests can nest. When a file cannot be made, the running test is marked
 * as failed and the caller gets an empty path.
 */
#include "tests/video/sources/media_file_fixtures.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/broadcast/process_fixtures.h"

namespace kvtest {

namespace {

constexpr int kMakeTimeoutMs = 60000;

using Arguments = std::vector<std::string>;

// The inputs have to come first and the codec options after them, since ffmpeg applies options to
// the file that follows. With 25 pictures a second and "-g 25" there is a key frame at least once
// a second. Callers may append more output options to the result.
Arguments Pattern(double seconds, bool sound) {
    const std::string length = std::to_string(seconds);
    Arguments arguments{"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=" + length};
    if (sound) {
        arguments.insert(arguments.end(), {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=" + length,
                                           "-c:a", "aac", "-ac", "2"});
    }
    arguments.insert(arguments.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p"});
    return arguments;
}

bool RunFfmpeg(Arguments arguments, const std::string& output) {
    // Without "-nostdin" ffmpeg could read from the terminal of the test run, and without "-y" it
    // would not replace an existing file.
    Arguments argv{"/usr/bin/ffmpeg", "-nostdin", "-y", "-loglevel", "error"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    argv.push_back(output);
    ChildProcess ffmpeg;
    return ffmpeg.Start(argv) && ffmpeg.Wait(kMakeTimeoutMs) == 0;
}

// Writes `to` with the bytes of `from` as `change` leaves them; false when it refuses.
bool Rewrite(const std::string& from, const std::string& to, bool (*change)(std::string& bytes)) {
    // A file that cannot be opened gives an empty string, and each change used here refuses that,
    // so a failed source file ends in false as well.
    std::ifstream in(from, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!change(bytes)) return false;
    std::ofstream(to, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return true;
}

bool Make(MediaFile file, const std::string& path) {
    switch (file) {
        case MediaFile::kPatternWithSine: return RunFfmpeg(Pattern(5, true), path);
        case MediaFile::kLongPattern: return RunFfmpeg(Pattern(10, true), path);
        case MediaFile::kShortClip: return RunFfmpeg(Pattern(1, true), path);
        case MediaFile::kNoSound: return RunFfmpeg(Pattern(3, false), path);
        case MediaFile::kTenBit:
            return RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=2", "-c:v", "ffv1",
                              "-pix_fmt", "yuv420p10le"},
                             path);
        case MediaFile::kSoundOnly:
            return RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=3", "-c:a", "aac"},
                             path);
        case MediaFile::kRawH264: {
            Arguments arguments = Pattern(3, false);
            // Writes the bare video stream without a container around it.
            arguments.insert(arguments.end(), {"-f", "h264"});
            return RunFfmpeg(arguments, path);
        }
        case MediaFile::kSingleFrame: {
            Arguments arguments = Pattern(1, false);
            arguments.insert(arguments.end(), {"-frames:v", "1"});
            return RunFfmpeg(arguments, path);
        }
        case MediaFile::kTruncated:
            return Rewrite(MediaFilePath(MediaFile::kPatternWithSine), path, [](std::string& bytes) {
                // Keeps the first two fifths: 1000 bytes become 400. ffmpeg by default writes the
                // index of an MP4 at its end, so the cut takes it away.
                bytes.resize(bytes.size() * 2 / 5);
                return !bytes.empty();
            });
        case MediaFile::kRedPicture:
            return RunFfmpeg({"-f", "lavfi", "-i", "color=c=0xC02020:size=320x240:rate=25:duration=2", "-c:v",
                              "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"},
                             path);
        case MediaFile::kNotMedia:
            std::ofstream(path) << "This is a note, not a film.\n";
            return true;
        case MediaFile::kUnknownCodec: {
            Arguments arguments = Pattern(1, false);
            // The second ".mkv" makes ffmpeg choose Matroska for the intermediate file, which
            // stays in the folder next to the changed one.
            if (!RunFfmpeg(arguments, path + ".mkv")) return false;
            return Rewrite(path + ".mkv", path, [](std::string& bytes) {
                const std::string known = "V_MPEG4/ISO/AVC";
                const size_t at = bytes.find(known);
                if (at == std::string::npos) return false;
                // Both names are 15 characters long, so the sizes stored in the Matroska file stay
                // right and only the codec is unknown.
                bytes.replace(at, known.size(), "V_KESTRAVA/NONE");
                return true;
            });
        }
        case MediaFile::kCorrupt:
            return Rewrite(MediaFilePath(MediaFile::kNoSound), path, [](std::string& bytes) {
                // Overwrites the middle fifth, bytes 400 to 599 of 1000. The length and both ends
                // stay as they were.
                for (size_t i = bytes.size() * 2 / 5; i < bytes.size() * 3 / 5; ++i) bytes[i] = char(0x5A);
                return !bytes.empty();
            });
        case MediaFile::kUnicodeName: {
            std::error_code error;
            // With the error argument a failed copy returns false instead of throwing, as the
            // other cases do.
            return std::filesystem::copy_file(MediaFilePath(MediaFile::kShortClip), path,
                                              std::filesystem::copy_options::overwrite_existing, error);
        }
    }
    return false;
}

// For files that ffmpeg writes directly, the extension also picks the container unless "-f" names
// one, so changing a name can change the format.
const char* NameOf(MediaFile file) {
    switch (file) {
        case MediaFile::kPatternWithSine: return "pattern.mp4";
        case MediaFile::kLongPattern: return "long.mp4";
        case MediaFile::kShortClip: return "short.mp4";
        case MediaFile::kTenBit: return "ten_bit.mkv";
        case MediaFile::kNoSound: return "no_sound.mp4";
        case MediaFile::kSoundOnly: return "sound_only.m4a";
        case MediaFile::kRawH264: return "raw.h264";
        case MediaFile::kTruncated: return "truncated.mp4";
        case MediaFile::kSingleFrame: return "single.mp4";
        case MediaFile::kNotMedia: return "note.mp4";
        case MediaFile::kRedPicture: return "red.mp4";
        case MediaFile::kUnknownCodec: return "unknown_codec.mkv";
        case MediaFile::kCorrupt: return "corrupt.mp4";
        case MediaFile::kUnicodeName: return "Fïlm «été» 映画 🎬.mp4";
    }
    return "unknown";
}

}  // namespace

std::string MediaFilePath(MediaFile file) {
    static ScratchFolder folder;
    // Recursive, because making the truncated, corrupt or Unicode-named file calls this function
    // again on the same thread. It is held while ffmpeg runs, so a second thread waits and does
    // not make the same file twice.
    static std::recursive_mutex lock;
    static std::map<MediaFile, std::string> made;
    std::lock_guard guard(lock);
    if (auto found = made.find(file); found != made.end()) return found->second;
    const std::string path = folder.File(NameOf(file));
    // A failure is not stored, so the next request for the file tries again.
    if (!Make(file, path)) {
        ADD_FAILURE() << "could not make the media fixture " << NameOf(file);
        return {};
    }
    return made[file] = path;
}

}  // namespace kvtest
