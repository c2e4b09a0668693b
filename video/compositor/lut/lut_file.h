#pragma once
// One loaded colour look-up table: a PNG LUT image of the resource folder or a Cube text file
// of the user's, as a grid of RGBA floats ready for the LUT effect.
#include <array>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace vcapture {

// Parser status codes.
enum LutStatus : int32_t {
    kLutLoaded = 0,
    kLutNotLoaded = 1,
    kLutReadError = 10,         // a line, or a keyword's values, could not be read
    kLutUnexpectedEnd = 12,     // the file ended before an expected line
    kLutNoLineBreak = 13,       // no line break within the first 251 characters
    kLutBadKeyword = 20,        // unknown or repeated keyword
    kLutBadTitle = 21,          // "TITLE" not followed by a double quote
    kLutBadDomain = 22,         // a domain minimum not below its maximum
    kLutBadSize = 23,           // no size keyword, or a size out of range
    kLutBadRow = 24,            // a table row without three readable numbers
};

struct LutFile {
    std::string name;
    int32_t status = kLutNotLoaded;
    std::string title;
    std::array<float, 3> domainMin{0, 0, 0};
    std::array<float, 3> domainMax{1, 1, 1};
    int32_t gridSize = 0;
    // gridSize^3 entries of red, green, blue, alpha; entry (r, g, b) at b + N g + N^2 r.
    std::vector<float> table;
};

// Lines longer than this (without their break) cannot be read (status 10): no LUT line comes
// near it, and it bounds what a damaged file can make the reader hold.
inline constexpr size_t kMaxLutLineLength = 4096;

// Reads the file: a name ending exactly in ".png" as a PNG LUT image, anything else as a Cube
// text file. False (and the name emptied) when the file cannot be opened or parsed.
bool LoadLutFile(LutFile& lut, const std::string& path, const std::string& name);
// The Cube text parser; the stream must be seekable (it is read twice from the start).
int32_t ParseTextLut(LutFile& lut, std::istream& in);
// The next line that is neither empty nor a '#' comment; status 12 at the end, 10 on failure.
std::string ReadLutLine(LutFile& lut, std::istream& in, char separator);
// Three numbers of a table row; status 24 when one cannot be read (the rest stay 0).
std::array<float, 3> ParseLutRow(LutFile& lut, const std::string& line);
// A 512 x 512 image of 8 x 8 tiles of 64 x 64: tile = blue, row = green, column = red. Grid
// size 64; a picture of another size loads without a table. False when it cannot be decoded.
bool LoadPngLut(LutFile& lut, const std::string& path);

}  // namespace vcapture
