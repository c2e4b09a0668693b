#pragma once
// RIFF WAVE files for the sound player's tests, built field by field so each test can spoil one.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace audiotest {

struct WaveFields {
    uint16_t format = 1;  // PCM
    uint16_t channels = 2;
    uint32_t rate = 44100;
    uint16_t bits = 16;
    std::string extraChunk;  // e.g. "LIST" with an odd size, placed before the data
    uint32_t extraSize = 0;
};

inline void Put16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}
inline void Put32(std::vector<uint8_t>& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}
inline void PutTag(std::vector<uint8_t>& out, const std::string& tag) { out.insert(out.end(), tag.begin(), tag.end()); }

// The file around the given data bytes.
inline std::vector<uint8_t> MakeWave(const std::vector<uint8_t>& data, const WaveFields& fields = {}) {
    std::vector<uint8_t> out;
    PutTag(out, "RIFF");
    Put32(out, 0);  // readers do not rely on it
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, fields.format);
    Put16(out, fields.channels);
    Put32(out, fields.rate);
    Put32(out, fields.rate * fields.channels * fields.bits / 8);
    Put16(out, fields.channels * fields.bits / 8);
    Put16(out, fields.bits);
    if (!fields.extraChunk.empty()) {
        PutTag(out, fields.extraChunk);
        Put32(out, fields.extraSize);
        out.insert(out.end(), fields.extraSize + (fields.extraSize & 1), 0x55);
    }
    PutTag(out, "data");
    Put32(out, uint32_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// A stereo tone of the given length at 44100 Hz, 16-bit, at about half of full scale.
inline std::vector<uint8_t> ToneBytes(double seconds, double hertz = 1000.0) {
    std::vector<uint8_t> bytes;
    const int frames = int(seconds * 44100);
    for (int i = 0; i < frames; ++i) {
        const auto sample = int16_t(std::lround(16000.0 * std::sin(2 * 3.14159265358979 * hertz * i / 44100.0)));
        for (int channel = 0; channel < 2; ++channel) Put16(bytes, uint16_t(sample));
    }
    return bytes;
}

}  // namespace audiotest
