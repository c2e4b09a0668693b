/*
 * Turns a fragmented MP4 file into one with a single complete movie header, without moving any
 * media data. It maps the top-level boxes, reads the movie header with its per-track defaults, and
 * then walks the fragments in file order, gathering for each track a list of samples with their
 * file offsets, sizes and times. From these lists it builds a new movie header in memory, appends
 * it to the file and turns the old headers into free space. Each step needs the results of the one
 * before, and only the last one writes to the file.
 */
#include "broadcast/engine/mp4_finish.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <system_error>
#include <vector>

namespace bcast {
namespace {

using Bytes = std::vector<uint8_t>;

// Puts the first letter in the highest byte, so a tag compares equal to a type read as a
// big-endian field: "moov" is 0x6D6F6F76.
constexpr uint32_t Tag(const char (&name)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(name[0])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(name[1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(name[2])) << 8 | static_cast<uint8_t>(name[3]);
}

constexpr uint32_t kNonSyncSample = 0x00010000;  // sample_is_non_sync_sample in sample flags
// Header sizes come from the file, and the whole payload is read into memory; these limits (64
// MiB) bound that allocation.
constexpr uint64_t kMaxMovieHeader = 64ull << 20;
constexpr uint64_t kMaxFragmentHeader = 64ull << 20;

// Big-endian fields of a box; reading past the end marks the reader bad and gives zeros.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint64_t Field(size_t bytes) {
        // Compared with what is left, because at_ + bytes could overflow. at_ does not pass size_,
        // so the subtraction cannot wrap. Once bad, the reader stands at the end and later reads
        // fail too, which lets callers read a row of fields and test Bad() once.
        if (bytes > size_ - at_) {
            bad_ = true;
            at_ = size_;
            return 0;
        }
        uint64_t value = 0;
        for (size_t i = 0; i < bytes; ++i) value = value << 8 | data_[at_ + i];
        at_ += bytes;
        return value;
    }
    uint32_t U32() { return static_cast<uint32_t>(Field(4)); }
    uint64_t U64() { return Field(8); }
    // A 32-bit field in version 0 of a box, a 64-bit one in version 1.
    uint64_t Versioned(uint8_t version) { return Field(version ? 8 : 4); }
    // The unread bytes, without moving the reader; the pointer is into the caller's buffer.
    const uint8_t* Rest(size_t& size) const {
        size = size_ - at_;
        return data_ + at_;
    }
    bool Bad() const { return bad_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
    bool bad_ = false;
};

// Builds nested boxes in one growing buffer. A box's size is unknown when it starts, so Begin
// leaves four zero bytes and returns their position, and End fills in the size once the content is
// there. Inner boxes must be ended before outer ones. Positions are used instead of pointers,
// because the buffer moves as it grows.
class Writer {
public:
    void Field(uint64_t value, size_t bytes) {
        // Highest byte first: 0x1234 in four bytes becomes 00 00 12 34.
        for (size_t i = bytes; i-- > 0;) out_.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    void U32(uint64_t value) { Field(value, 4); }
    void U64(uint64_t value) { Field(value, 8); }
    void Append(const uint8_t* data, size_t size) { out_.insert(out_.end(), data, data + size); }
    size_t Begin(uint32_t type) {
        const size_t at = out_.size();
        U32(0);
        U32(type);
        return at;
    }
    size_t BeginFull(uint32_t type, uint8_t version, uint32_t flags) {
        const size_t at = Begin(type);
        // A full box starts with one version byte and 24 bits of flags, written here as one field.
        U32(static_cast<uint32_t>(version) << 24 | flags);
        return at;
    }
    void End(size_t at) {
        // Counts from the box's own size field, so the eight header bytes are included, as the
        // format wants.
        const uint64_t size = out_.size() - at;
        for (size_t i = 0; i < 4; ++i) out_[at + i] = static_cast<uint8_t>(size >> (8 * (3 - i)));
    }
    Bytes& Out() { return out_; }

private:
    Bytes out_;
};

// One box inside a span of bytes: its type and where its payload lies in that span.
struct Box {
    uint32_t type;
    size_t payload;
    size_t size;  // payload bytes
};

struct BoxHeader {
    uint32_t type = 0;
    uint64_t size = 0;    // the whole box
    uint64_t header = 8;  // 16 with a 64-bit size
};

// The box header at the reader; false when it is cut or its size does not fit in `room`.
bool ReadBoxHeader(Reader& r, uint64_t room, BoxHeader& out) {
    out.size = r.U32();
    out.type = r.U32();
    out.header = 8;
    // Size 1 is the format's mark for a 64-bit size that follows the type.
    if (out.size == 1) {
        out.size = r.U64();
        out.header = 16;
    }
    // A size of at least the header keeps the payload size from going below zero and makes the
    // callers' loops move forward; 0 is refused by the same test.
    return !r.Bad() && out.size >= out.header && out.size <= room;
}

// The boxes directly inside bytes[begin, end); false when a size does not fit.
bool Children(const Bytes& bytes, size_t begin, size_t end, std::vector<Box>& out) {
    out.clear();
    while (begin < end) {
        Reader r(bytes.data() + begin, end - begin);
        BoxHeader box;
        if (!ReadBoxHeader(r, end - begin, box)) return false;
        // The payload position counts from the start of the whole buffer, not from `begin`, so a
        // box found here can be passed on for its own children. With begin 0, a box of 108 bytes
        // gets payload 8 and size 100, and the next one starts at 108.
        out.push_back({box.type, begin + static_cast<size_t>(box.header), static_cast<size_t>(box.size - box.header)});
        begin += static_cast<size_t>(box.size);
    }
    return true;
}

// Gives the first match. The pointer is into the vector, so it is void once Children fills that
// vector again.
const Box* Find(const std::vector<Box>& boxes, uint32_t type) {
    for (const Box& box : boxes)
        if (box.type == type) return &box;
    return nullptr;
}

// One media sample: its offset counts from the start of the file, its duration and composition
// offset are in the track's time scale.
struct Sample {
    uint64_t offset;
    uint32_t size;
    uint32_t duration;
    int32_t compositionOffset;
    uint32_t description;
    bool sync;
};

// Values for samples that do not carry their own. They come from the movie header's trex, are
// overridden by a track fragment's header, and last by the fields of a run.
struct Defaults {
    uint32_t description = 1, duration = 0, size = 0, flags = 0;
};

// Samples stand in decode order, and nextDts is the decode time just after the last one. Durations
// and nextDts change together, so nextDts - firstDts equals the sum of the sample durations.
struct Track {
    Defaults trex;
    uint32_t timescale = 0;
    std::vector<Sample> samples;
    bool started = false;
    uint64_t firstDts = 0;  // decode time of the first sample: the track may start after the others
    uint64_t nextDts = 0;
    uint64_t MediaDuration() const { return nextDts - firstDts; }
};

// A top-level box of the file.
struct FileBox {
    uint32_t type;
    uint64_t offset;
    uint64_t header;
    uint64_t size;
};

class Finisher {
public:
    explicit Finisher(const std::string& path) : path_(path) {}

    bool Run(std::string& why) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(path_, error)) return Fail(why, "not a regular file");
        fileSize_ = std::filesystem::file_size(path_, error);
        if (error) return Fail(why, error.message());
        // Opening for both reading and writing neither creates nor empties the file.
        file_.open(path_, std::ios::in | std::ios::out | std::ios::binary);
        if (!file_) return Fail(why, "cannot open the file");
        // The movie header comes before the fragments, because these look up their track and its
        // defaults.
        if (!ReadTopLevel(why) || !ReadMovieHeader(why)) return false;
        for (const FileBox& box : top_)
            if (box.type == Tag("moof") && !ReadFragment(box, why)) return false;
        Writer moov;
        if (!WriteMovie(moov, why)) return false;
        return Commit(moov.Out(), why);
    }

private:
    bool Fail(std::string& why, const std::string& text) {
        why = text;
        return false;
    }

    bool ReadAt(uint64_t offset, uint8_t* data, size_t size) {
        // A short read leaves the stream in a failed state, in which the next seek would do
        // nothing.
        file_.clear();
        file_.seekg(static_cast<std::streamoff>(offset));
        file_.read(reinterpret_cast<char*>(data), static_cast<std::streamsize>(size));
        return static_cast<size_t>(file_.gcount()) == size;
    }

    bool ReadPayload(const FileBox& box, Bytes& out) {
        // ReadBoxHeader has checked that the size covers the header, so this does not wrap.
        // Callers test the size limit first.
        out.resize(static_cast<size_t>(box.size - box.header));
        return ReadAt(box.offset + box.header, out.data(), out.size());
    }

    bool ReadTopLevel(std::string& why) {
        uint64_t at = 0;
        while (at < fileSize_) {
            uint8_t head[16] = {};
            // A box near the end of the file may have fewer than 16 bytes left. With 12 left, an
            // ordinary header can still be read, while a 64-bit size runs out of bytes and is
            // refused.
            const size_t got = static_cast<size_t>(std::min<uint64_t>(16, fileSize_ - at));
            if (got < 8 || !ReadAt(at, head, got)) return Fail(why, "cut box header");
            Reader r(head, got);
            BoxHeader box;
            // A box "to the end of the file" (size 0) would swallow the header appended after it.
            if (!ReadBoxHeader(r, fileSize_ - at, box)) return Fail(why, "bad box size");
            // The boxes must fill the file exactly: one whose size reaches past the end fails the
            // finish before anything is written.
            top_.push_back({box.type, at, box.header, box.size});
            at += box.size;
        }
        int movies = 0;
        for (const FileBox& box : top_) movies += box.type == Tag("moov");
        // A file that holds both the fragmented header and an appended one has two and is refused.
        if (movies != 1) return Fail(why, "not one movie header");
        return true;
    }

    bool ReadMovieHeader(std::string& why) {
        for (const FileBox& box : top_)
            if (box.type == Tag("moov")) {
                if (box.size > kMaxMovieHeader || !ReadPayload(box, moov_)) return Fail(why, "unreadable movie header");
            }
        std::vector<Box> children, inner;
        if (!Children(moov_, 0, moov_.size(), children)) return Fail(why, "bad movie header");
        const Box* mvhd = Find(children, Tag("mvhd"));
        const Box* mvex = Find(children, Tag("mvex"));
        // The mvex box is what marks a movie header as one with fragments; without it there is
        // nothing to convert.
        if (!mvhd || !mvex) return Fail(why, "not a fragmented file");
        movieTimescale_ = FieldAfterTimes(*mvhd);
        if (movieTimescale_ == 0) return Fail(why, "bad movie time scale");
        for (const Box& trak : children) {
            if (trak.type != Tag("trak")) continue;
            uint32_t id = 0, timescale = 0;
            if (!TrackIdAndScale(trak, id, timescale)) return Fail(why, "bad track header");
            // The tracks are entered before the trex boxes are read, since those refer to them by
            // id.
            tracks_[id].timescale = timescale;
        }
        if (!Children(moov_, mvex->payload, mvex->payload + mvex->size, inner)) return Fail(why, "bad fragment defaults");
        for (const Box& trex : inner) {
            if (trex.type != Tag("trex")) continue;
            Reader r(moov_.data() + trex.payload, trex.size);
            r.U32();
            auto found = tracks_.find(r.U32());
            Defaults d;
            d.description = r.U32();
            d.duration = r.U32();
            d.size = r.U32();
            d.flags = r.U32();
            // One test covers all the reads above. Defaults for a track that the header does not
            // list are refused as well.
            if (r.Bad() || found == tracks_.end()) return Fail(why, "bad fragment defaults");
            found->second.trex = d;
        }
        return true;
    }

    // The 32-bit field after the creation and change times of a mvhd, mdhd (the time scale) or
    // tkhd (the track's id); 0 when the box is cut.
    uint32_t FieldAfterTimes(const Box& box) const {
        Reader r(moov_.data() + box.payload, box.size);
        const auto version = static_cast<uint8_t>(r.Field(1));
        r.Field(3);
        // The two times are 4 or 8 bytes wide, so the wanted field lies at byte 12 in version 0
        // and at byte 20 in version 1.
        r.Versioned(version);
        r.Versioned(version);
        const uint32_t field = r.U32();
        return r.Bad() ? 0 : field;
    }

    bool TrackIdAndScale(const Box& trak, uint32_t& id, uint32_t& timescale) {
        std::vector<Box> children, media;
        if (!Children(moov_, trak.payload, trak.payload + trak.size, children)) return false;
        const Box* tkhd = Find(children, Tag("tkhd"));
        const Box* mdia = Find(children, Tag("mdia"));
        if (!tkhd || !mdia || !Children(moov_, mdia->payload, mdia->payload + mdia->size, media)) return false;
        const Box* mdhd = Find(media, Tag("mdhd"));
        if (!mdhd) return false;
        id = FieldAfterTimes(*tkhd);
        timescale = FieldAfterTimes(*mdhd);
        // Zero also stands for a cut box. A zero time scale would later be a divisor in Rescale,
        // and a repeated id would mix the samples of two tracks.
        return id != 0 && timescale != 0 && !tracks_.contains(id);
    }

    bool ReadFragment(const FileBox& moof, std::string& why) {
        Bytes bytes;
        std::vector<Box> trafs, parts;
        if (moof.size > kMaxFragmentHeader || !ReadPayload(moof, bytes) || !Children(bytes, 0, bytes.size(), trafs))
            return Fail(why, "bad fragment header");
        // The first track fragment without a base of its own counts from the start of the moof;
        // each later one goes on where the one before it ended.
        uint64_t previousEnd = moof.offset;
        for (const Box& traf : trafs) {
            if (traf.type != Tag("traf")) continue;
            // The tfhd must come first, because it names the track and the defaults that the
            // following parts need.
            if (!Children(bytes, traf.payload, traf.payload + traf.size, parts) || parts.empty() ||
                parts.front().type != Tag("tfhd"))
                return Fail(why, "bad track fragment");
            if (!ReadTrackFragment(bytes, parts, moof.offset, previousEnd)) return Fail(why, "bad track fragment");
        }
        return true;
    }

    // One track's part of a fragment. `dataEnd` is where the previous track fragment's data ended:
    // the base of one that names no base of its own.
    bool ReadTrackFragment(const Bytes& bytes, const std::vector<Box>& parts, uint64_t moofOffset, uint64_t& dataEnd) {
        Reader h(bytes.data() + parts.front().payload, parts.front().size);
        const uint32_t flags = h.U32() & 0xFFFFFF;
        auto found = tracks_.find(h.U32());
        if (found == tracks_.end()) return false;
        Track& track = found->second;
        // A copy, so the overrides below hold for this track fragment only.
        Defaults d = track.trex;
        // Flag 0x20000 makes the moof the base; an explicit base offset, flag 0x1, takes
        // precedence over both choices.
        uint64_t base = (flags & 0x20000) ? moofOffset : dataEnd;
        if (flags & 0x1) base = h.U64();
        // Optional fields are stored without gaps in the order of their flag bits, so the order of
        // these reads is fixed. Flags 0x20028 mean a moof base and, right after the track id, a
        // duration and sample flags.
        if (flags & 0x2) d.description = h.U32();
        if (flags & 0x8) d.duration = h.U32();
        if (flags & 0x10) d.size = h.U32();
        if (flags & 0x20) d.flags = h.U32();
        if (h.Bad()) return false;
        // Carried from run to run: a run without an offset of its own starts where the previous
        // one ended.
        uint64_t dataAt = base;
        // Parts are taken in file order, so a tfdt sets the time for the runs that follow it.
        for (const Box& part : parts) {
            Reader r(bytes.data() + part.payload, part.size);
            if (part.type == Tag("tfdt")) {
                const auto version = static_cast<uint8_t>(r.U32() >> 24);
                const uint64_t decodeTime = r.Versioned(version);
                if (r.Bad()) return false;
                StartAt(track, decodeTime);
            } else if (part.type == Tag("trun")) {
                if (!ReadRun(r, track, d, base, dataAt)) return false;
            }
        }
        dataEnd = dataAt;
        return true;
    }

    // A fragment's decode time: a gap before it (a pause) lengthens the last sample before it,
    // so every later sample keeps its time.
    static void StartAt(Track& track, uint64_t decodeTime) {
        if (!track.started) {
            track.started = true;
            track.firstDts = track.nextDts = decodeTime;
            return;
        }
        if (track.samples.empty()) return;
        Sample& last = track.samples.back();
        if (decodeTime > track.nextDts) {
            // With nextDts 9000 and a last duration of 3000, a fragment at 12000 makes that
            // duration 6000 and nextDts 12000. A result beyond 32 bits cannot be stored in the
            // duration table, so then nothing is changed.
            const uint64_t longer = static_cast<uint64_t>(last.duration) + (decodeTime - track.nextDts);
            if (longer > std::numeric_limits<uint32_t>::max()) return;
            last.duration = static_cast<uint32_t>(longer);
            track.nextDts = decodeTime;
        } else if (decodeTime < track.nextDts) {
            // An overlap shortens the last sample, at most down to 0. With nextDts 9000 and a last
            // duration of 3000, a fragment at 8000 leaves 2000.
            const uint32_t shorter = static_cast<uint32_t>(std::min<uint64_t>(last.duration, track.nextDts - decodeTime));
            last.duration -= shorter;
            track.nextDts -= shorter;
        }
    }

    bool ReadRun(Reader& r, Track& track, const Defaults& d, uint64_t base, uint64_t& dataAt) {
        const uint32_t head = r.U32();
        const auto version = static_cast<uint8_t>(head >> 24);
        const uint32_t flags = head & 0xFFFFFF;
        const uint32_t count = r.U32();
        // The offset is signed. Widening it through int32_t and int64_t keeps the sign, so that
        // the unsigned sum can go backwards: base 1000 with 0xFFFFFFF8 (-8) gives 992.
        if (flags & 0x1) dataAt = base + static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(r.U32())));
        const bool firstFlags = flags & 0x4;
        const uint32_t first = firstFlags ? r.U32() : 0;
        if (r.Bad()) return false;
        // A run without an earlier decode time starts its track at 0; a later tfdt then adjusts
        // the last sample instead of moving the start.
        track.started = true;
        for (uint32_t i = 0; i < count; ++i) {
            Sample s{};
            s.offset = dataAt;
            // The per-sample fields lie in the order duration, size, flags, composition offset,
            // and only the flagged ones are present.
            s.duration = (flags & 0x100) ? r.U32() : d.duration;
            s.size = (flags & 0x200) ? r.U32() : d.size;
            uint32_t sampleFlags = (flags & 0x400) ? r.U32() : d.flags;
            // The run's flags for its first sample replace whatever the lines above chose. This
            // lets a run open with a key frame while its defaults say non-sync.
            if (i == 0 && firstFlags) sampleFlags = first;
            if (flags & 0x800) {
                const uint32_t offset = r.U32();
                // Version 0 offsets are unsigned; ones that do not fit a signed field are refused.
                if (version == 0 && offset > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) return false;
                s.compositionOffset = static_cast<int32_t>(offset);
            }
            s.description = d.description;
            s.sync = !(sampleFlags & kNonSyncSample);
            // The sample must lie inside the file. The second comparison catches a sum that
            // wrapped around 64 bits and would look small.
            if (r.Bad() || s.offset + s.size > fileSize_ || s.offset + s.size < s.offset) return false;
            dataAt += s.size;
            track.nextDts += s.duration;
            track.samples.push_back(s);
        }
        return true;
    }

    static uint64_t Rescale(uint64_t value, uint32_t from, uint32_t to) {
        // The 128-bit product cannot overflow, and the division rounds down: 45000 at scale 90000
        // becomes 500 at scale 1000. `from` must not be 0, which TrackIdAndScale has ensured for
        // the tracks.
        return static_cast<uint64_t>(static_cast<unsigned __int128>(value) * to / from);
    }

    uint64_t PresentedDuration(const Track& track) const {
        // Uses nextDts and not the media duration, so a late start counts as part of the time the
        // track takes up in the movie.
        return Rescale(track.nextDts, track.timescale, movieTimescale_);
    }

    // Writes mvhd, tkhd or mdhd with a new duration: creation and change times, then `words`
    // 32-bit fields (time scale; track id and a reserved word), then the duration. A duration too
    // large for version 0 makes it version 1.
    static bool WriteTimed(Writer& w, const Bytes& moov, const Box& box, int words, uint64_t duration) {
        Reader r(moov.data() + box.payload, box.size);
        const auto version = static_cast<uint8_t>(r.Field(1));
        const auto flags = static_cast<uint32_t>(r.Field(3));
        const uint64_t created = r.Versioned(version), changed = r.Versioned(version);
        std::vector<uint32_t> middle;
        for (int i = 0; i < words; ++i) middle.push_back(r.U32());
        // The old duration is read only to step over it; what follows it is copied unchanged.
        r.Versioned(version);
        size_t restSize = 0;
        const uint8_t* rest = r.Rest(restSize);
        // Tested before the first write, so a cut box leaves nothing half written in the output.
        if (r.Bad()) return false;
        const uint8_t out = version || duration > std::numeric_limits<uint32_t>::max() ? 1 : 0;
        const size_t at = w.BeginFull(box.type, out, flags);
        // The width follows the version being written, not the one read, so times from a version 0
        // box are widened when the duration forces version 1.
        w.Field(created, out ? 8 : 4);
        w.Field(changed, out ? 8 : 4);
        for (uint32_t word : middle) w.U32(word);
        w.Field(duration, out ? 8 : 4);
        w.Append(rest, restSize);
        w.End(at);
        return true;
    }

    void Copy(Writer& w, const Box& box) const {
        // The header is written anew with a 32-bit size, whichever form the source had; the limit
        // on the movie header keeps the size within that.
        const size_t at = w.Begin(box.type);
        w.Append(moov_.data() + box.payload, box.size);
        w.End(at);
    }

    bool WriteMovie(Writer& w, std::string& why) {
        std::vector<Box> children;
        // These bytes were already split successfully in ReadMovieHeader, so the result needs no
        // test here.
        Children(moov_, 0, moov_.size(), children);
        uint64_t duration = 0;
        // The movie lasts as long as the track that ends last.
        for (const auto& [id, track] : tracks_) duration = std::max(duration, PresentedDuration(track));
        const size_t at = w.Begin(Tag("moov"));
        for (const Box& box : children) {
            if (box.type == Tag("mvex")) continue;  // no fragments follow any more
            // Copy returns nothing; the comma expression gives the chain a true value for boxes
            // copied as they are.
            const bool written = box.type == Tag("mvhd")   ? WriteTimed(w, moov_, box, 1, duration)
                                 : box.type == Tag("trak") ? WriteTrack(w, box)
                                                           : (Copy(w, box), true);
            if (!written) return Fail(why, "bad track in the movie header");
        }
        w.End(at);
        return true;
    }

    bool WriteTrack(Writer& w, const Box& trak) {
        std::vector<Box> children;
        Children(moov_, trak.payload, trak.payload + trak.size, children);
        // The tkhd is there and its id is known, because TrackIdAndScale refused the file
        // otherwise.
        const Track& track = tracks_.at(FieldAfterTimes(*Find(children, Tag("tkhd"))));
        const size_t at = w.Begin(Tag("trak"));
        for (const Box& box : children) {
            if (box.type == Tag("tkhd")) {
                if (!WriteTimed(w, moov_, box, 2, PresentedDuration(track))) return false;
                // The new edit list goes right after the track header. An old edts box is left out
                // below, so the track does not end up with two.
                WriteEdits(w, track);
            } else if (box.type == Tag("mdia")) {
                if (!WriteMedia(w, box, track)) return false;
            } else if (box.type != Tag("edts")) {
                Copy(w, box);
            }
        }
        w.End(at);
        return true;
    }

    // A track that starts after the movie does begins with an empty edit, as it did in fragments.
    void WriteEdits(Writer& w, const Track& track) const {
        // A track that starts at 0 needs no edit list.
        if (track.firstDts == 0) return;
        const uint64_t empty = Rescale(track.firstDts, track.timescale, movieTimescale_);
        const uint64_t media = Rescale(track.MediaDuration(), track.timescale, movieTimescale_);
        const size_t edts = w.Begin(Tag("edts"));
        const size_t elst = w.BeginFull(Tag("elst"), 1, 0);
        // Two entries follow. With movie scale 1000, a track at scale 48000 that starts at 48000
        // and holds 480000 units gets an empty edit of 1000, then one of 10000. The second begins
        // at media time 0, because the sample tables count from the first sample and not from its
        // decode time.
        w.U32(2);
        w.U64(empty);
        w.U64(~0ull);  // -1: nothing shown
        // The playing rate 1.0 as a 16.16 fixed-point number.
        w.U32(0x00010000);
        w.U64(media);
        w.U64(0);
        w.U32(0x00010000);
        w.End(elst);
        w.End(edts);
    }

    bool WriteMedia(Writer& w, const Box& mdia, const Track& track) {
        std::vector<Box> children;
        if (!Children(moov_, mdia.payload, mdia.payload + mdia.size, children)) return false;
        const size_t at = w.Begin(Tag("mdia"));
        for (const Box& box : children) {
            if (box.type == Tag("mdhd")) {
                // The media header counts in the track's own time scale and leaves out the late
                // start, which the edit list expresses.
                if (!WriteTimed(w, moov_, box, 1, track.MediaDuration())) return false;
            } else if (box.type == Tag("minf")) {
                std::vector<Box> parts;
                if (!Children(moov_, box.payload, box.payload + box.size, parts)) return false;
                // The minf is rebuilt instead of copied, because the new sample table inside it
                // changes its size.
                const size_t minf = w.Begin(Tag("minf"));
                for (const Box& part : parts) {
                    if (part.type == Tag("stbl")) {
                        if (!WriteSampleTable(w, part, track)) return false;
                    } else {
                        Copy(w, part);
                    }
                }
                w.End(minf);
            } else {
                Copy(w, box);
            }
        }
        w.End(at);
        return true;
    }

    bool WriteSampleTable(Writer& w, const Box& stbl, const Track& track) {
        std::vector<Box> parts;
        if (!Children(moov_, stbl.payload, stbl.payload + stbl.size, parts)) return false;
        const Box* stsd = Find(parts, Tag("stsd"));
        // Without sample descriptions the codec set-up is unknown and the samples could not be
        // decoded.
        if (!stsd) return false;
        const size_t at = w.Begin(Tag("stbl"));
        Copy(w, *stsd);
        WriteTables(w, track.samples);
        for (const Box& part : parts) {
            // These were written above, or left out on purpose, so the old ones must not follow.
            // Other boxes of the sample table are kept.
            static const uint32_t kReplaced[] = {Tag("stsd"), Tag("stts"), Tag("ctts"), Tag("stss"), Tag("stsc"),
                                                 Tag("stsz"), Tag("stz2"), Tag("stco"), Tag("co64")};
            if (std::find(std::begin(kReplaced), std::end(kReplaced), part.type) == std::end(kReplaced))
                Copy(w, part);
        }
        w.End(at);
        return true;
    }

    // Run-length table of one field: (count, value) pairs.
    template <typename Field>
    static void WriteRuns(Writer& w, uint32_t type, uint8_t version, const std::vector<Sample>& samples, Field field) {
        // Durations 3000, 3000, 3000, 6000 become (3, 3000) and (1, 6000). Signed values keep
        // their bits in the unsigned field.
        std::vector<std::pair<uint32_t, uint32_t>> runs;
        for (const Sample& s : samples) {
            const auto value = static_cast<uint32_t>(field(s));
            if (!runs.empty() && runs.back().second == value)
                ++runs.back().first;
            else
                runs.emplace_back(1, value);
        }
        const size_t at = w.BeginFull(type, version, 0);
        w.U32(runs.size());
        for (const auto& [count, value] : runs) {
            w.U32(count);
            w.U32(value);
        }
        w.End(at);
    }

    static void WriteTables(Writer& w, const std::vector<Sample>& samples) {
        WriteRuns(w, Tag("stts"), 0, samples, [](const Sample& s) { return s.duration; });
        // One pass decides which optional tables are needed and in which form.
        bool reordered = false, negative = false, allSync = true, sameSize = true;
        for (const Sample& s : samples) {
            reordered |= s.compositionOffset != 0;
            negative |= s.compositionOffset < 0;
            allSync &= s.sync;
            sameSize &= s.size == samples.front().size;
        }
        // No table means that all composition offsets are 0. Version 1 is needed for negative
        // ones, since version 0 offsets are unsigned.
        if (reordered) WriteRuns(w, Tag("ctts"), negative ? 1 : 0, samples, [](const Sample& s) { return s.compositionOffset; });
        // Leaving out the stss table says that all samples are sync samples, so it is written once
        // one of them is not.
        if (!allSync) {
            const size_t at = w.BeginFull(Tag("stss"), 0, 0);
            uint32_t count = 0;
            for (const Sample& s : samples) count += s.sync;
            w.U32(count);
            // Sample numbers in the file count from 1.
            for (size_t i = 0; i < samples.size(); ++i)
                if (samples[i].sync) w.U32(i + 1);
            w.End(at);
        }
        // Chunks: runs of samples that lie back to back with one description.
        std::vector<uint64_t> chunks;
        std::vector<uint32_t> perChunk, descriptions;
        for (size_t i = 0; i < samples.size(); ++i) {
            const Sample& s = samples[i];
            // Samples at 1000 (200 bytes), 1200 (300 bytes) and 5000 (100 bytes) give two chunks:
            // one at 1000 with two samples and one at 5000 with one.
            if (i == 0 || s.offset != samples[i - 1].offset + samples[i - 1].size ||
                s.description != samples[i - 1].description) {
                chunks.push_back(s.offset);
                perChunk.push_back(0);
                descriptions.push_back(s.description);
            }
            ++perChunk.back();
        }
        size_t at = w.BeginFull(Tag("stsc"), 0, 0);
        std::vector<uint32_t> firstChunks;
        // An entry holds until the next one, so only chunks that differ from the one before are
        // listed. Chunks of 2, 2 and 1 samples with one description give entries for chunks 1 and
        // 3.
        for (size_t i = 0; i < chunks.size(); ++i)
            if (i == 0 || perChunk[i] != perChunk[i - 1] || descriptions[i] != descriptions[i - 1])
                firstChunks.push_back(static_cast<uint32_t>(i));
        w.U32(firstChunks.size());
        for (uint32_t i : firstChunks) {
            w.U32(i + 1);
            w.U32(perChunk[i]);
            w.U32(descriptions[i]);
        }
        w.End(at);
        at = w.BeginFull(Tag("stsz"), 0, 0);
        // A size other than 0 here applies to all samples and makes the list below unnecessary; 0
        // announces that list.
        w.U32(sameSize && !samples.empty() ? samples.front().size : 0);
        w.U32(samples.size());
        if (!sameSize || samples.empty())
            for (const Sample& s : samples) w.U32(s.size);
        w.End(at);
        const bool wide = !chunks.empty() && chunks.back() > std::numeric_limits<uint32_t>::max();
        // Both tables list file offsets and differ only in their width. The offsets stay valid
        // because the media data keep their place and the new header goes behind them.
        at = w.BeginFull(wide ? Tag("co64") : Tag("stco"), 0, 0);
        w.U32(chunks.size());
        for (uint64_t offset : chunks) w.Field(offset, wide ? 8 : 4);
        w.End(at);
    }

    // The new header goes after everything; only then do the fragment headers, the fragment index
    // and the first movie header become free space, each by its 4-byte type alone. A program
    // killed between the two steps leaves both indexes; one that fails to append leaves the file
    // as it was.
    bool Commit(const Bytes& moov, std::string& why) {
        // Earlier reads may have left the stream at its end or failed; writing needs a good state.
        file_.clear();
        file_.seekp(static_cast<std::streamoff>(fileSize_));
        file_.write(reinterpret_cast<const char*>(moov.data()), static_cast<std::streamsize>(moov.size()));
        file_.flush();
        if (!file_) {
            // Closed before the file is cut back to its old size, so that no buffered bytes arrive
            // after the cut.
            file_.close();
            std::error_code ignored;
            std::filesystem::resize_file(path_, fileSize_, ignored);
            return Fail(why, "the movie header could not be appended");
        }
        static const char kFree[4] = {'f', 'r', 'e', 'e'};
        for (const FileBox& box : top_) {
            // top_ was filled before the append, so the new movie header is not among these boxes
            // and keeps its type. The mfra index goes too, as it points to fragment headers that
            // are released here.
            if (box.type != Tag("moov") && box.type != Tag("moof") && box.type != Tag("mfra")) continue;
            // The type follows the 4-byte size. The size stays, so readers still step over the
            // same bytes and find the next box.
            file_.seekp(static_cast<std::streamoff>(box.offset + 4));
            file_.write(kFree, 4);
        }
        file_.flush();
        file_.close();
        // Covers the writes, the flush and the close together, since a failure stays set on the
        // stream.
        if (file_.fail()) return Fail(why, "the fragment headers could not be released");
        return true;
    }

    std::string path_;
    std::fstream file_;
    // The size before anything is appended: the limit for sample data and the place of the new
    // header.
    uint64_t fileSize_ = 0;
    std::vector<FileBox> top_;
    // The payload of the movie header without its own box header; the Box positions used while
    // writing count from its start.
    Bytes moov_;
    uint32_t movieTimescale_ = 0;
    // By track id, as the fragments name their tracks.
    std::map<uint32_t, Track> tracks_;
};

}  // namespace

bool FinishFragmentedMp4(const std::string& path, std::string& why) {
    // Runs on a mux thread: an index too large for memory fails the finish, not the thread.
    try {
        return Finisher(path).Run(why);
    } catch (const std::exception& e) {
        why = e.what();
        return false;
    }
}

}  // namespace bcast
