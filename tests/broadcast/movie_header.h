#pragma once
// What an MP4's movie header says on its own, read box by box the way a player that ignores
// fragments reads it: the movie's duration and each track's sample count.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace kvtest {

struct MovieHeader {
    bool found = false;
    double seconds = 0.0;              // mvhd duration / time scale
    std::vector<uint32_t> sampleCounts;  // stsz count of each track, in track order
    int fragments = 0;                 // top-level "moof" boxes
};

inline MovieHeader ReadMovieHeader(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    auto field = [&](size_t at, int size) {
        uint64_t value = 0;
        for (int i = 0; i < size && at + i < bytes.size(); ++i) value = value << 8 | bytes[at + i];
        return value;
    };
    MovieHeader header;
    // Walks the boxes in [begin, end), descending into the containers on the way to the tables.
    auto walk = [&](auto& self, size_t begin, size_t end) -> void {
        while (begin + 8 <= end) {
            uint64_t size = field(begin, 4);
            const std::string type(bytes.begin() + static_cast<long>(begin) + 4, bytes.begin() + static_cast<long>(begin) + 8);
            size_t head = 8;
            if (size == 1) {
                size = field(begin + 8, 8);
                head = 16;
            }
            if (size == 0) size = end - begin;
            if (size < head || size > end - begin) return;
            const size_t payload = begin + head;
            if (type == "moof") ++header.fragments;
            if (type == "moov" || type == "trak" || type == "mdia" || type == "minf" || type == "stbl")
                self(self, payload, begin + size);
            if (type == "mvhd") {
                const int wide = bytes[payload] == 1 ? 8 : 4;
                const uint64_t scale = field(payload + 4 + 2 * wide, 4);
                header.found = scale != 0;
                if (scale) header.seconds = static_cast<double>(field(payload + 8 + 2 * wide, wide)) / scale;
            }
            if (type == "stsz") header.sampleCounts.push_back(static_cast<uint32_t>(field(payload + 8, 4)));
            begin += size;
        }
    };
    walk(walk, 0, bytes.size());
    return header;
}

}  // namespace kvtest
