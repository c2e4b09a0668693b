#pragma once
// Small system questions the core shares: file versions, the process's bitness and the text of
// a system error code. None logs or throws; failure is 0, false or an empty text.
#include <cstdint>
#include <string>

// Four 16-bit numbers packed low to high: major, minor, build, revision.
uint64_t PackFileVersion(uint16_t major, uint16_t minor, uint16_t build, uint16_t revision);

// The version of an executable file: NULL or the running executable's own path give the
// program's version; files without version information (every other file here) give 0.
uint64_t GetFileVersion(const char* path);

// "major.minor.build" of a packed version, in decimal.
std::string FileVersionText(uint64_t version);

// The system's English message for an error code: a Win32 code or a 0x8007xxxx result code
// (ResultFromErrno), ending with a line break; empty for 0 and for codes without a message.
std::string FormatErrorText(uint32_t code);
