#include "video/compositor/lut/lut_file.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <iostream>
#include <string_view>
#include <type_traits>

#include "base/logfile.h"
#include "platform/gfx/image_file.h"
#include "video/compositor/lut/loaded_image.h"

namespace vcapture {
namespace {

constexpr int kProbeLength = 251;
constexpr int kPngGrid = 64;
constexpr int kPngSide = 512;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }

// Splits off the next whitespace-separated word of text at pos.
std::string_view NextWord(std::string_view text, size_t& pos) {
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    const size_t start = pos;
    while (pos < text.size() && !IsBlank(text[pos])) ++pos;
    return text.substr(start, pos - start);
}

// A number at the start of the word, as a stream would read it ("C" locale, a leading '+'
// allowed, anything after the number ignored). Unlike a stream, from_chars also takes "nan"
// and "inf": those are no numbers of a colour table.
template <class T>
bool ReadNumber(std::string_view word, T& value) {
    if (word.size() > 1 && word[0] == '+' && word[1] != '-') word.remove_prefix(1);
    if (word.empty()) return false;
    T read{};
    const auto result = std::from_chars(word.data(), word.data() + word.size(), read);
    if (result.ec != std::errc()) return false;
    if constexpr (std::is_floating_point_v<T>)
        if (!std::isfinite(read)) return false;
    value = read;
    return true;
}

bool ReadTriple(std::string_view text, size_t pos, std::array<float, 3>& out) {
    for (float& v : out)
        if (!ReadNumber(NextWord(text, pos), v)) return false;
    return true;
}

// Finds the line separator from the first characters of the file.
bool DetectSeparator(LutFile& lut, std::istream& in, char& separator) {
    for (int read = 1;; ++read) {
        const int c = in.get();
        if (c == '\n') {
            separator = '\n';
            return true;
        }
        if (c == '\r') {
            if (in.peek() == '\n') {
                separator = '\n';
                return true;
            }
            separator = '\r';
            std::cerr << "INFO: This file uses non-compliant line separator \\r (0x0D)" << std::endl;
            return true;
        }
        if (read > kProbeLength) {
            lut.status = kLutNoLineBreak;
            return false;
        }
    }
}

// Bytes left between the stream's position and its end; -1 when the stream cannot tell. A stream
// that has met its end has none left (tellg() would answer -1 there).
std::streamoff Remaining(std::istream& in) {
    if (in.eof()) return 0;
    const std::streampos here = in.tellg();
    if (here < 0) return -1;
    in.seekg(0, std::ios::end);
    const std::streampos end = in.tellg();
    in.seekg(here);
    return end < 0 ? -1 : std::streamoff(end - here);
}

int32_t ReadTable(LutFile& lut, std::istream& in, const std::string& firstRow, char separator) {
    const int64_t n = lut.gridSize;
    const int64_t count = n * n * n;
    // The shortest row is "0 0 0" and a break: refuse before allocating when the file cannot
    // hold the rest of the table.
    const std::streamoff left = Remaining(in);
    if (left >= 0 && left < (count - 1) * 6 - 1) return lut.status = kLutUnexpectedEnd;
    lut.table.assign(size_t(count) * 4, 0.0f);
    for (int64_t k = 0; k < count; ++k) {
        const std::string line = k == 0 ? firstRow : ReadLutLine(lut, in, separator);
        if (lut.status != kLutLoaded) break;
        const std::array<float, 3> rgb = ParseLutRow(lut, line);
        if (lut.status != kLutLoaded) break;
        const int64_t r = k % n;
        const int64_t g = (k / n) % n;
        const int64_t b = k / (n * n);
        float* entry = &lut.table[size_t(b + n * g + n * n * r) * 4];
        entry[0] = rgb[0];
        entry[1] = rgb[1];
        entry[2] = rgb[2];
        entry[3] = 1.0f;
    }
    return lut.status;
}

}  // namespace

std::string ReadLutLine(LutFile& lut, std::istream& in, char separator) {
    char buffer[kMaxLutLineLength + 2];
    for (;;) {
        in.getline(buffer, std::streamsize(sizeof buffer), separator);
        const std::streamsize got = in.gcount();
        if (in.fail()) {
            // Nothing read at the end of the stream, or a line too long for the buffer.
            lut.status = got == 0 && in.eof() ? kLutUnexpectedEnd : kLutReadError;
            return {};
        }
        std::string line(buffer);
        // Text mode: a CR LF pair is one line break.
        if (separator == '\n' && !line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > kMaxLutLineLength) {
            lut.status = kLutReadError;
            return {};
        }
        if (!line.empty() && line[0] != '#') return line;
        if (in.eof()) {
            lut.status = kLutUnexpectedEnd;
            return {};
        }
    }
}

std::array<float, 3> ParseLutRow(LutFile& lut, const std::string& line) {
    std::array<float, 3> rgb{0, 0, 0};
    size_t pos = 0;
    for (float& v : rgb)
        if (!ReadNumber(NextWord(line, pos), v)) {
            lut.status = kLutBadRow;
            break;
        }
    return rgb;
}

int32_t ParseTextLut(LutFile& lut, std::istream& in) {
    lut.status = kLutLoaded;
    lut.title.clear();
    lut.domainMin = {0, 0, 0};
    lut.domainMax = {1, 1, 1};
    char separator = '\n';
    const bool detected = DetectSeparator(lut, in, separator);
    in.clear();
    in.seekg(0);
    if (!detected) return lut.status;

    bool sawTitle = false, sawMin = false, sawMax = false, sawSize = false, is3d = false;
    std::string tableStart;
    while (lut.status == kLutLoaded) {
        const std::string line = ReadLutLine(lut, in, separator);
        if (lut.status != kLutLoaded) break;  // the end before any table line fails
        size_t pos = 0;
        const std::string_view word = NextWord(line, pos);
        if (word > "+" && word < ":") {
            tableStart = line;
            break;
        }
        if (word == "TITLE" && !sawTitle) {
            sawTitle = true;
            while (pos < line.size() && IsBlank(line[pos])) ++pos;
            if (pos >= line.size() || line[pos] != '"') {
                lut.status = kLutBadTitle;
                break;
            }
            const size_t close = line.find('"', pos + 1);
            lut.title = line.substr(pos + 1, close == std::string::npos ? std::string::npos : close - pos - 1);
        } else if (word == "DOMAIN_MIN" && !sawMin) {
            sawMin = true;
            if (!ReadTriple(line, pos, lut.domainMin)) lut.status = kLutReadError;
        } else if (word == "DOMAIN_MAX" && !sawMax) {
            sawMax = true;
            if (!ReadTriple(line, pos, lut.domainMax)) lut.status = kLutReadError;
        } else if ((word == "LUT_1D_SIZE" || word == "LUT_3D_SIZE") && !sawSize) {
            sawSize = true;
            is3d = word == "LUT_3D_SIZE";
            int32_t n = 0;
            if (!ReadNumber(NextWord(line, pos), n))
                lut.status = kLutReadError;
            else if (n < 2 || n > (is3d ? 256 : 65536))
                lut.status = kLutBadSize;
            else if (is3d)
                lut.gridSize = n;
        } else {
            lut.status = kLutBadKeyword;
        }
    }
    if (lut.status != kLutLoaded) return lut.status;
    if (!sawSize) return lut.status = kLutBadSize;
    for (int c = 0; c < 3; ++c)
        if (!(lut.domainMin[size_t(c)] < lut.domainMax[size_t(c)])) return lut.status = kLutBadDomain;
    if (!is3d) return lut.status;
    return ReadTable(lut, in, tableStart, separator);
}

// Only a picture whose header declares 512 x 512 is decoded: anything else cannot be a table, and a
// few bytes of header can claim tens of megapixels that the decoder would fill before failing.
bool DeclaresTableSize(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!platform::gfx::ReadFileBytes(path, bytes)) return false;
    int32_t width = 0;
    int32_t height = 0;
    if (!platform::gfx::DeclaredImageSize(bytes, width, height)) {
        g_logfile.PrintW("LUT picture \"%s\" is not a PNG, JPEG, WebP, GIF or BMP picture", path.c_str());
        return false;
    }
    if (width == kPngSide && height == kPngSide) return true;
    g_logfile.PrintW("LUT picture \"%s\" is %dx%d; a look-up table picture is %dx%d", path.c_str(), width, height,
                     kPngSide, kPngSide);
    return false;
}

bool LoadPngLut(LutFile& lut, const std::string& path) {
    lut.gridSize = kPngGrid;
    if (!DeclaresTableSize(path)) return false;
    LoadedImage image;
    if (LoadImagePixels(image, path, false, 0, 0) != 0) return false;
    const std::vector<uint8_t> pixels = image.CopyPixels();
    if (pixels.empty()) return false;
    if (image.width == kPngSide && image.height == kPngSide) {  // the header may have said otherwise
        lut.table.assign(size_t(kPngGrid) * kPngGrid * kPngGrid * 4, 0.0f);
        for (int row = 0; row < kPngSide; ++row)
            for (int column = 0; column < kPngSide; ++column) {
                const uint8_t* p = &pixels[(size_t(row) * kPngSide + size_t(column)) * 4];
                const int r = column % kPngGrid;
                const int g = row % kPngGrid;
                const int b = 8 * (row / kPngGrid) + column / kPngGrid;
                float* entry = &lut.table[(size_t(b) + size_t(kPngGrid) * g + size_t(kPngGrid) * kPngGrid * r) * 4];
                entry[0] = p[2] / 255.0f;
                entry[1] = p[1] / 255.0f;
                entry[2] = p[0] / 255.0f;
                entry[3] = 1.0f;
            }
    }
    lut.status = kLutLoaded;
    return true;
}

bool LoadLutFile(LutFile& lut, const std::string& path, const std::string& name) {
    lut.name = name;
    const size_t dot = path.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : path.substr(dot);
    bool loaded = false;
    if (extension == ".png") {
        loaded = LoadPngLut(lut, path);
    } else {
        std::ifstream in(path, std::ios::binary);
        loaded = in.is_open() && ParseTextLut(lut, in) == kLutLoaded;
    }
    if (!loaded) lut.name.clear();
    return loaded;
}

}  // namespace vcapture
