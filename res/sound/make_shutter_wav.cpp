// Makes the snapshot's shutter sound: two short clicks of decaying noise, the blade opening and
// closing 70 ms apart, each with a low body under it; 16-bit PCM stereo at 44100 Hz, about a
// quarter of a second. Usage: kv_make_shutter_wav <out.wav>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kFrames = kRate / 4;
constexpr double kPi = 3.14159265358979323846;

struct Click {
    double startSeconds;
    double loudness;
};

// A fixed generator: the file is the same on every build.
uint32_t g_seed = 0x2545F491u;
double Noise() {
    g_seed ^= g_seed << 13;
    g_seed ^= g_seed >> 17;
    g_seed ^= g_seed << 5;
    return double(g_seed) / 2147483648.0 - 1.0;
}

void Put16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(uint8_t(value & 0xFF));
    out.push_back(uint8_t(value >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t value) {
    Put16(out, uint16_t(value & 0xFFFF));
    Put16(out, uint16_t(value >> 16));
}
void PutTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <out.wav>\n", argv[0]);
        return 2;
    }
    const Click clicks[] = {{0.005, 0.8}, {0.075, 0.6}};
    std::vector<int16_t> samples;
    samples.reserve(kFrames);
    double smoothed = 0.0;
    for (int i = 0; i < kFrames; ++i) {
        const double t = double(i) / kRate;
        double value = 0.0;
        for (const Click& click : clicks) {
            const double since = t - click.startSeconds;
            if (since < 0) continue;
            value += click.loudness * std::exp(-since / 0.004) * Noise();
            value += click.loudness * 0.5 * std::exp(-since / 0.012) * std::sin(2 * kPi * 180.0 * since);
        }
        smoothed += 0.6 * (value - smoothed);  // takes the hiss off the noise
        samples.push_back(int16_t(std::lround(std::fmax(-1.0, std::fmin(1.0, smoothed)) * 30000.0)));
    }

    const uint32_t dataBytes = uint32_t(samples.size()) * 4;
    std::vector<uint8_t> out;
    PutTag(out, "RIFF");
    Put32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, 2);
    Put32(out, kRate);
    Put32(out, kRate * 4);
    Put16(out, 4);
    Put16(out, 16);
    PutTag(out, "data");
    Put32(out, dataBytes);
    for (int16_t sample : samples)
        for (int channel = 0; channel < 2; ++channel) Put16(out, uint16_t(sample));

    std::FILE* file = std::fopen(argv[1], "wb");
    if (!file) return 1;
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    return std::fclose(file) == 0 && written ? 0 : 1;
}
