// The set file: a 42-byte text header followed by the 4,096 bytes of the set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "charset/charset.h"

// Held as a zero-terminated text; its terminator is the header's last byte.
constexpr char SetFileHeader[] = "Game Boy 8x8 character set image file.\r\n\x1a";
constexpr std::size_t kSetFileHeaderBytes = sizeof SetFileHeader;  // 42
constexpr std::size_t kSetFileBytes = kSetFileHeaderBytes + kCharSetBytes;

// What is wrong with the bytes of a would-be set file.
enum class SetFileFault {
  kNone,        // they hold a set
  kTooShort,    // not even the header
  kNotSetFile,  // the header does not match
  kCutShort,    // the header matched, but fewer than 4,096 bytes follow
};

// Checks the header (ASCII letters compared without regard to case) and takes
// the set from the 4,096 bytes after it; bytes beyond those are ignored.
// `set` changes only when the bytes hold a set, so a broken file never
// corrupts the set in memory.
SetFileFault ParseSetFile(const uint8_t* data, std::size_t size, CharSet& set);
// The refusal in words, for a message after the file's name, e.g. "is cut
// short: 10 of the set's 4096 bytes follow the header". `size` is the count
// of bytes that was parsed.
std::string DescribeSetFileFault(SetFileFault fault, std::size_t size);

// The whole file for `set`: the header, then the set; 4,138 bytes.
std::string FormatSetFile(const CharSet& set);
// Writes the header and `set` to the named file; true when all of it landed.
bool WriteSetFile(std::string_view name, const CharSet& set);
// Reads a regular file only, without waiting; true when it held a set, which
// is then in `set`.
bool ReadSetFile(std::string_view name, CharSet& set);
// The same for a host path, taken as it is.
bool ReadSetFileAt(const std::string& path, CharSet& set);
