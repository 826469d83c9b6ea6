// The set file: a 42-byte text header followed by the 4,096 bytes of the set,
// and the save and load commands around it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "charset/charset.h"

// Held as a zero-terminated text; its terminator is the header's last byte.
constexpr char SetFileHeader[] = "Game Boy 8x8 character set image file.\r\n\x1a";
constexpr std::size_t kSetFileHeaderBytes = sizeof SetFileHeader;  // 42
constexpr std::size_t kSetFileBytes = kSetFileHeaderBytes + kCharSetBytes;
constexpr std::size_t kNameMaxChars = 255;

// Writes the header and `set` to the named file; true when all of it landed.
bool WriteSetFile(std::string_view name, const CharSet& set);
bool WriteSetFileAt(const std::string& path, const CharSet& set);
// Checks the header (letters compared without regard to case) and reads the
// set part. `set` changes only when the header matched and all 4,096 bytes
// arrived, so a broken file never corrupts the set in memory.
bool ReadSetFile(std::string_view name, CharSet& set);
// The same two for a host path, taken as it is (no name mapping).
bool ReadSetFileAt(const std::string& path, CharSet& set);

// The overwrite question of the save and the export; true only for Y.
bool AskToReplaceFile();

// The S and L commands; each runs its own dialogs and returns true on success,
// after setting the current file name and showing it.
bool SaveCommand();
bool LoadCommand();
